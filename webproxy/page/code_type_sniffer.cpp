/*
 * Tells 7-bit JIS, EUC-JP and Shift_JIS apart with a table-driven state machine. Step looks up the
 * current state's edges and follows the first whose range holds the byte, either to another state
 * or to a final verdict. Each table ends with an edge for 0x00-0xFF, so a byte always matches, and
 * narrower ranges must stand before it.
 */
#include "webproxy/page/code_type_sniffer.h"

namespace mv::page {
namespace {

using S = CodeTypeSniffer;

constexpr CodeTypeTransition To(std::uint8_t low, std::uint8_t high, int next) { return {low, high, 0, Undecided, next}; }
constexpr CodeTypeTransition Is(std::uint8_t low, std::uint8_t high, JapaneseCodeType verdict) {
    return {low, high, 1, verdict, 0};
}

// Constant data: complete before any thread runs, never written.
constexpr CodeTypeTransition kStart[] = {
    To(0x1B, 0x1B, S::AfterEsc),         Is(0x81, 0x8D, ShiftJis),          Is(0x8F, 0x9F, ShiftJis),
    To(0x8E, 0x8E, S::AfterSingleShift), To(0xA1, 0xDF, S::AfterKanaByte), Is(0xF0, 0xFE, Euc),
    To(0xE0, 0xEF, S::AfterHighLead),    To(0x00, 0xFF, S::Start),
};
// ESC $ B passes through here and the next table to NewJis; an unexpected byte goes back to Start.
constexpr CodeTypeTransition kAfterEsc[] = {
    To('$', '$', S::AfterEscDollar), Is('K', 'K', NecJis), To(0x00, 0xFF, S::Start),
};
constexpr CodeTypeTransition kAfterEscDollar[] = {
    Is('B', 'B', NewJis), Is('@', '@', OldJis), To(0x00, 0xFF, S::Start),
};
// 0xA1-0xDF after 0x8E fits both EUC-JP katakana and a Shift_JIS pair, so it decides nothing.
constexpr CodeTypeTransition kAfterSingleShift[] = {
    Is(0x40, 0x7E, ShiftJis), Is(0x80, 0xA0, ShiftJis), Is(0xE0, 0xFC, ShiftJis), To(0x00, 0xFF, S::Start),
};
// The byte before was a Shift_JIS katakana or an EUC-JP lead. 0xA4 0xF3 settles on Euc, 0xA4 0xA2
// stays open, and only 0xA0 and 0xFF reach the last edge.
constexpr CodeTypeTransition kAfterKanaByte[] = {
    Is(0x00, 0x9F, ShiftJis), Is(0xF0, 0xFE, Euc), To(0xA1, 0xDF, S::Start), To(0xE0, 0xEF, S::Start),
    To(0x00, 0xFF, S::WaitForSign),
};
// 0xFD and 0xFE lie beyond the Shift_JIS second bytes, which end at 0xFC.
constexpr CodeTypeTransition kAfterHighLead[] = {
    Is(0x40, 0x7E, ShiftJis), Is(0x80, 0xA0, ShiftJis), Is(0xFD, 0xFE, Euc), To(0x00, 0xFF, S::Start),
};
constexpr CodeTypeTransition kWaitForSign[] = {
    To(0x00, 0x3F, S::Start), Is(0x81, 0x8D, ShiftJis), Is(0x8F, 0x9F, ShiftJis), Is(0xFD, 0xFE, Euc),
    To(0x00, 0xFF, S::WaitForSign),
};

// Indexed by State, so the tables must stand in the order of its values.
constexpr CodeTypeState kStates[] = {kStart,         kAfterEsc,      kAfterEscDollar, kAfterSingleShift,
                                     kAfterKanaByte, kAfterHighLead, kWaitForSign};

}  // namespace

CodeTypeState CodeTypeSniffer::Transitions(State state) { return kStates[state]; }

void CodeTypeSniffer::Step(std::uint8_t byte) {
    // The first verdict is final; later bytes change nothing.
    if (stopped_) return;
    for (const CodeTypeTransition& edge : kStates[state_]) {
        if (byte < edge.low || byte > edge.high) continue;
        if (edge.kind == 1) {
            verdict_ = edge.verdict;
            stopped_ = true;
        } else {
            state_ = edge.next;
        }
        return;
    }
}

}  // namespace mv::page
