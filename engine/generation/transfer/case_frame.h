#pragma once
// Case frames: the argument slots that a dictionary translation's case-frame
// text describes, e.g. "(NP* :+wo:Acc)": find a noun phrase before the verb,
// split it and hang the particle "wo" after it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct GenerationNode;

struct CaseFrameSlot {
    enum TestKind : int { kCategory = 1, kEntryKey = 2, kJapaneseCategory = 3 };
    enum SearchMode : int { kAdjacent = 0, kAnywhereEarlier = 1, kOptional = 3 };
    enum Operation : int { kAddAfter = 0, kSplitLast = 1, kLastChild = 2, kNone = 3, kSelf = 4, kSplitFirst = 5 };

    int testKind = kCategory;
    std::string name;  // at most kMaxNameLength characters; "_" stands for a blank in entry keys
    bool primed = false;
    bool prefix = false;  // the value must begin with the name
    bool suffix = false;  // the value must end with the name
    std::string bracedText;
    int searchMode = kAdjacent;
    int operation = kNone;
    std::int32_t categoryCode = 0;      // 0 = leave
    std::int32_t japaneseCategory = 0;  // 0 = leave
    std::string text;
    std::string alternativeText;  // used instead of text when not empty
};

struct CaseFrame {
    static constexpr std::size_t kMaxSlots = 10;
    static constexpr std::size_t kMaxNameLength = 30;
    std::vector<CaseFrameSlot> slots;
};

// Slots past the tenth and name characters past the thirtieth are ignored. A
// slot that does not follow the notation (a stray "(", ")" or ":" inside it,
// an unknown operation, a missing closing parenthesis) makes the whole frame
// empty: a text pasted into a frame can never add operations of its own.
CaseFrame ParseCaseFrame(std::string_view text);

bool MatchCaseFrameSlot(const GenerationNode& node, const CaseFrameSlot& slot);

// The matched nodes of the frame's slots, in slot order (null for an
// optional slot that matched nothing).
void ApplyCaseFrame(const CaseFrame& frame, const std::vector<GenerationNode*>& matched);

// Every node with a case-frame text, in pre-order.
void ApplyCaseFrames(GenerationNode* root);

}  // namespace mv
