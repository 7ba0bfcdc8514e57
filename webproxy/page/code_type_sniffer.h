#pragma once
// A byte-at-a-time sniffer that decides between 7-bit JIS, EUC-JP and
// Shift_JIS from the first byte pattern that only one of them allows. Its
// state survives between calls, so a pattern split across two chunks is
// still recognised.

#include <cstdint>
#include <span>

#include "webproxy/page/japanese_code_type.h"

namespace mv::page {

// One edge: a byte range and either a verdict or the next state.
struct CodeTypeTransition {
    std::uint8_t low;
    std::uint8_t high;
    int kind;  // 1: the edge gives `verdict` and stops; 0: it moves to `next`
    JapaneseCodeType verdict;
    int next;
};

// The first transition whose range holds the byte is taken.
using CodeTypeState = std::span<const CodeTypeTransition>;

class CodeTypeSniffer {
public:
    enum State : int { Start, AfterEsc, AfterEscDollar, AfterSingleShift, AfterKanaByte, AfterHighLead, WaitForSign };

    void Step(std::uint8_t byte);

    JapaneseCodeType Verdict() const { return verdict_; }
    bool Stopped() const { return stopped_; }

    // The transitions of a state (static data, read-only).
    static CodeTypeState Transitions(State state);

private:
    int state_ = Start;
    bool stopped_ = false;
    JapaneseCodeType verdict_ = Undecided;
};

}  // namespace mv::page
