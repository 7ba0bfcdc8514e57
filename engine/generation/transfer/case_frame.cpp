/*
 * Turns the case-frame text of a node into slots, looks for tree nodes that fit them, and edits
 * those nodes. ApplyCaseFrames drives this for the whole tree: it parses the text, lets the
 * matcher search leftwards from the node that carries it, and applies the operations only when the
 * whole frame has matched. A frame that fails to parse or to match leaves the tree unchanged.
 */
#include "engine/generation/transfer/case_frame.h"

#include <cctype>

#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/tree_edits.h"

namespace mv {
namespace {

// Plain ASCII ranges, independent of the locale; a byte of 0x80 or above falls in none of them.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsUpper(c) || IsLower(c) || IsDigit(c) || c == '-' || c == '_'; }

// Reads the notation in one pass with a single cursor, without going back. It only views the text,
// which must outlive it, and as the cursor is not reset, an object serves for one Parse.
class FrameParser {
public:
    explicit FrameParser(std::string_view text) : text_(text) {}

    // "(NP* :+wo:Acc)" gives one slot: category test, name "NP", prefix set, operation kSplitLast,
    // text "wo" and the Japanese category named "Acc".
    CaseFrame Parse() {
        CaseFrame frame;
        SkipBlanks();
        while (!AtEnd() && frame.slots.size() < CaseFrame::kMaxSlots) {
            CaseFrameSlot slot;
            // One bad slot also discards the good ones before it. Text after the tenth slot is not
            // looked at, so an error there does no harm to the frame.
            if (!ParseSlot(slot)) return CaseFrame{};
            frame.slots.push_back(std::move(slot));
            SkipBlanks();
        }
        return frame;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The NUL at the end equals no sign of the notation, so the callers can compare without
    // testing for the end themselves.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    // Name characters; only the first kMaxNameLength are kept.
    std::string ReadName() {
        std::string name;
        while (!AtEnd() && IsNameChar(text_[pos_])) {
            if (name.size() < CaseFrame::kMaxNameLength) name += text_[pos_];
            // Characters that are not kept are still passed over, so parsing goes on after the
            // whole name.
            ++pos_;
        }
        return name;
    }

    // Text up to the closing character, which must exist.
    bool ReadDelimited(char close, std::string& out) {
        // The first closing character ends the text, so there is no nesting. If there is none, the
        // cursor and `out` stay unchanged.
        std::size_t end = text_.find(close, pos_);
        if (end == std::string_view::npos) return false;
        out.assign(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return true;
    }

    // Reads the parts in a fixed order: search mode, kind of test, name with its marks, braced
    // text, operation, closing parenthesis. False means the notation was broken, and `slot` may
    // then be half filled.
    bool ParseSlot(CaseFrameSlot& slot) {
        if (Peek() != '(') return false;
        ++pos_;
        SkipBlanks();
        // One "?" makes the slot optional, a second one turns that into a search through
        // everything earlier.
        if (Peek() == '?') {
            ++pos_;
            slot.searchMode = CaseFrameSlot::kOptional;
            if (Peek() == '?') {
                ++pos_;
                slot.searchMode = CaseFrameSlot::kAnywhereEarlier;
            }
            SkipBlanks();
        }
        // The first character decides what is tested. Only the colon is consumed here; a letter,
        // digit or star is left for the steps below.
        if (Peek() == ':') {
            ++pos_;
            slot.testKind = CaseFrameSlot::kJapaneseCategory;
        } else if (IsUpper(Peek()) || IsDigit(Peek()) || Peek() == '*') {
            slot.testKind = CaseFrameSlot::kCategory;
        } else if (IsLower(Peek())) {
            slot.testKind = CaseFrameSlot::kEntryKey;
        } else {
            return false;
        }
        // A star before the name asks for values that end with it, a star after it for values that
        // begin with it: "NP*" accepts both NP and NPWHAT.
        if (Peek() == '*') {
            ++pos_;
            slot.suffix = true;
        }
        slot.name = ReadName();
        if (Peek() == '*') {
            ++pos_;
            slot.prefix = true;
        }
        if (slot.testKind == CaseFrameSlot::kEntryKey) {
            // A blank would end the name, so entry keys of several words are written with "_":
            // "look_at" becomes "look at".
            for (char& c : slot.name) {
                if (c == '_') c = ' ';
            }
        }
        if (Peek() == '\'') {
            ++pos_;
            slot.primed = true;
        }
        if (Peek() == '{') {
            ++pos_;
            if (!ReadDelimited('}', slot.bracedText)) return false;
        }
        SkipBlanks();
        // Without this part the operation stays kNone, and the slot only has to match.
        if (Peek() == ':') {
            ++pos_;
            SkipBlanks();
            switch (Peek()) {
                case '@': slot.operation = CaseFrameSlot::kAddAfter; break;
                case '+': slot.operation = CaseFrameSlot::kSplitLast; break;
                case '=': slot.operation = CaseFrameSlot::kLastChild; break;
                case '#': slot.operation = CaseFrameSlot::kSelf; break;
                case '-': slot.operation = CaseFrameSlot::kSplitFirst; break;
                default: return false;
            }
            ++pos_;
            if (!ParseTarget(slot)) return false;
        }
        SkipBlanks();
        if (Peek() != ')') return false;
        ++pos_;
        return true;
    }

    // Takes category, words and alternative text in any order until another character comes. Each
    // branch consumes at least one character, so the loop ends. Words are joined by one blank, and
    // a later category replaces an earlier one.
    bool ParseTarget(CaseFrameSlot& slot) {
        for (;;) {
            SkipBlanks();
            char c = Peek();
            if (IsUpper(c)) {
                slot.categoryCode = CategoryCodeOfName(ReadName());
            } else if (IsLower(c) || c == '-') {
                if (!slot.text.empty()) slot.text += ' ';
                while (!AtEnd() && (IsLower(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '-')) {
                    slot.text += text_[pos_++];
                }
            } else if (c == '<') {
                ++pos_;
                if (!ReadDelimited('>', slot.alternativeText)) return false;
            } else {
                break;
            }
        }
        if (Peek() == ':') {
            ++pos_;
            SkipBlanks();
            std::string name = ReadName();
            std::int32_t code = name.empty() ? 0 : JapaneseCategoryCodeOfName(name);
            // 0 would mean "leave", so a colon with a missing or unknown name sets 1 instead.
            slot.japaneseCategory = code == 0 ? 1 : code;
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The node before `node` in a leftward search: its previous sibling, or,
// for a first child, the previous sibling of the nearest ancestor that has one.
GenerationNode* PreviousInDocument(GenerationNode* node) {
    while (node != nullptr) {
        // A first child's back link is its parent, any other node's is its previous sibling; a
        // node without one is the top, and nothing lies before it.
        if (node->backLink == nullptr) return nullptr;
        if (!IsFirstChild(node)) return node->backLink;
        node = node->backLink;
    }
    return nullptr;
}

// Finds a node for each slot by backtracking, from the last slot to the first, since the last one
// stands nearest to the starting node. It holds a reference to the frame, which must outlive it.
class FrameMatcher {
public:
    explicit FrameMatcher(const CaseFrame& frame) : frame_(frame), matched_(frame.slots.size(), nullptr) {}

    bool Match(GenerationNode* node) { return MatchFrom(node, static_cast<int>(frame_.slots.size()) - 1); }
    const std::vector<GenerationNode*>& Matched() const { return matched_; }

private:
    // Slots k down to 0, searched leftwards from `from`.
    bool MatchFrom(GenerationNode* from, int k) {
        if (k < 0) return true;
        const CaseFrameSlot& slot = frame_.slots[k];
        bool optional = slot.searchMode == CaseFrameSlot::kOptional;
        // The rest of the frame is first tried without the optional slot; only if that fails does
        // the search step over nodes that fit it.
        if (optional && MatchFrom(from, k - 1)) return true;
        if (Parent(from) == nullptr) return false;
        GenerationNode* candidate = PreviousInDocument(from);
        while (candidate != nullptr) {
            if (MatchCaseFrameSlot(*candidate, slot)) {
                if (optional) {
                    // Keeps k, so an optional slot can step over several fitting nodes in turn.
                    // They are not recorded, and its entry in matched_ stays null.
                    if (MatchFrom(candidate, k)) return true;
                } else {
                    matched_[k] = candidate;
                    if (MatchFrom(candidate, k - 1)) return true;
                    // Undone when the earlier slots fail, so that an abandoned attempt leaves no
                    // node behind.
                    matched_[k] = nullptr;
                }
            }
            if (IsPassedOverCategory(candidate->categoryCode)) {
                candidate = PreviousInDocument(candidate);
            } else if (slot.searchMode == CaseFrameSlot::kAnywhereEarlier) {
                // Goes into the candidate from its right end before moving on: for NP(DET N) the
                // order is NP, N, DET, then what stands before NP.
                GenerationNode* last = LastChild(candidate);
                candidate = last != nullptr ? last : PreviousInDocument(candidate);
            } else {
                // In the other modes the first node that may not be passed over ends the search.
                return false;
            }
        }
        return false;
    }

    const CaseFrame& frame_;
    std::vector<GenerationNode*> matched_;
};

}  // namespace

CaseFrame ParseCaseFrame(std::string_view text) { return FrameParser(text).Parse(); }

bool MatchCaseFrameSlot(const GenerationNode& node, const CaseFrameSlot& slot) {
    std::string value;
    switch (slot.testKind) {
        case CaseFrameSlot::kCategory: value = CategoryNameOf(node.categoryCode); break;
        case CaseFrameSlot::kEntryKey: {
            std::optional<std::string> key = EntryKeyOf(node);
            // A node without an entry key fails even a test with an empty name.
            if (!key) return false;
            value = *key;
            break;
        }
        case CaseFrameSlot::kJapaneseCategory: value = JapaneseCategoryNameOf(node.conjugationClass); break;
        default: return false;
    }
    // The suffix is compared on character boundaries, so the trail byte of a two-byte character
    // does not pass for a letter. With both stars set, only this test counts.
    if (slot.suffix) return SjisEndsWithOnBoundary(value, slot.name);
    // A value shorter than the name simply compares unequal.
    if (slot.prefix) return value.compare(0, slot.name.size(), slot.name) == 0;
    return value == slot.name;
}

void ApplyCaseFrame(const CaseFrame& frame, const std::vector<GenerationNode*>& matched) {
    // Counts down with an unsigned index: the test comes before the decrement, so an empty frame
    // ends at once.
    for (std::size_t i = frame.slots.size(); i-- > 0;) {
        const CaseFrameSlot& slot = frame.slots[i];
        GenerationNode* target = i < matched.size() ? matched[i] : nullptr;
        if (target == nullptr || slot.operation == CaseFrameSlot::kNone) continue;
        GenerationNode* changed = nullptr;
        switch (slot.operation) {
            case CaseFrameSlot::kAddAfter: {
                changed = new GenerationNode();
                InsertionPoint{target, InsertionPoint::kAfter}.Insert(changed);
                break;
            }
            case CaseFrameSlot::kSplitLast:
                changed = new GenerationNode();
                Split(target, changed, false);
                break;
            case CaseFrameSlot::kSplitFirst:
                changed = new GenerationNode();
                Split(target, changed, true);
                break;
            case CaseFrameSlot::kLastChild: {
                GenerationNode* last = LastChild(target);
                // A target without children stands in for its own last child.
                changed = last != nullptr ? last : target;
                break;
            }
            case CaseFrameSlot::kSelf: changed = target; break;
            default: continue;
        }
        // Shared by all operations: it fills in a node just made, or overwrites one that was
        // already there. Zero codes and empty texts change nothing.
        if (slot.categoryCode != 0) changed->categoryCode = slot.categoryCode;
        if (slot.japaneseCategory != 0) changed->conjugationClass = slot.japaneseCategory;
        if (!slot.alternativeText.empty()) {
            SetBufferText(changed->text, slot.alternativeText);
        } else if (!slot.text.empty()) {
            SetBufferText(changed->text, slot.text);
        }
    }
}

// The matched nodes lie before the current one in pre-order, so the edits fall in the part already
// walked and new nodes are not visited.
void ApplyCaseFrames(GenerationNode* root) {
    for (GenerationNode* node = root; node != nullptr; node = NextInPreOrder(node)) {
        if (!node->caseFrameText || node->caseFrameText->empty()) continue;
        CaseFrame frame = ParseCaseFrame(*node->caseFrameText);
        if (frame.slots.empty()) continue;
        FrameMatcher matcher(frame);
        if (matcher.Match(node)) ApplyCaseFrame(frame, matcher.Matched());
    }
}

}  // namespace mv
