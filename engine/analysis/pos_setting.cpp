/*
 * Maintains a sentence's list of user settings. A new range is widened to whole words, then
 * compared with each stored range; a crossing, or a nesting whose outer setting has a word kind (1
 * to 6), refuses it. Only after that full pass is the list changed, so a refusal leaves it as it
 * was.
 */
#include "engine/analysis/pos_setting.h"

#include <algorithm>
#include <optional>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/sentence_analysis.h"

namespace mv {

RangeRelation CompareRanges(std::uint16_t newStart, std::uint16_t newEnd, std::uint16_t oldStart,
                            std::uint16_t oldEnd) {
    if (newStart == oldStart && newEnd == oldEnd) return RangeRelation::Equal;
    // Ends are exclusive, so touching ranges such as 0-5 and 5-9 are disjoint. Past this test the
    // ranges overlap, and 0-6 against 4-9 falls through to Crossing.
    if (newEnd <= oldStart || oldEnd <= newStart) return RangeRelation::Disjoint;
    if ((newStart < oldStart && newEnd >= oldEnd) || (newStart == oldStart && newEnd > oldEnd))
        return RangeRelation::Contains;
    if ((oldStart < newStart && oldEnd >= newEnd) || (oldStart == newStart && oldEnd > newEnd))
        return RangeRelation::Inside;
    return RangeRelation::Crossing;
}

bool POSSettingKindAllowsPOS(std::uint8_t kind, int code) {
    switch (kind) {
        case 1: return IsPOSCodeInClass(18, code);
        case 2: return IsPOSCodeInClass(19, code);
        case 3: return IsPOSCodeInClass(20, code);
        case 4: return IsPOSCodeInClass(21, code);
        case 5: return IsPOSCodeInClass(37, code);
        case 6: return IsPOSCodeInClass(38, code);
        case 65: return IsPOSCodeInClass(22, code);
        case 66: return IsPOSCodeInClass(23, code);
        case 67: return IsPOSCodeInClass(26, code);
        case 68: return IsPOSCodeInClass(24, code);
        case 69: return IsPOSCodeInClass(25, code);
        case POSSetting::kAnyPart: return code < 14999;
        default: return false;
    }
}

namespace {

bool IsWordKind(std::uint8_t kind) { return kind >= POSSetting::kNoun && kind <= POSSetting::kConjunction; }

}  // namespace

std::uint16_t SentenceAnalysis::AddPOSSetting(const POSSetting& in, POSSetting& out) {
    // Without words there is nothing to snap to: the setting is not kept.
    if (words.empty()) return 3;
    POSSetting s = in;
    const std::uint16_t firstStart = words.front().start;
    const std::uint16_t lastEnd = words.back().end;
    // The max keeps clamp's upper bound from falling below its lower one, which clamp requires.
    s.start = std::clamp(s.start, firstStart, std::max(firstStart, lastEnd));
    s.end = std::clamp(s.end, firstStart, std::max(firstStart, lastEnd));

    std::uint16_t snappedStart = 0;
    for (const WordRecord& word : words) {
        if (word.start == word.end) continue;
        // With words 0-3 and 4-9, a setting 5-7 becomes 4-9. The start is collected separately
        // because lowering s.start inside the loop would stop later words from matching.
        if (word.start <= s.start) snappedStart = word.start;
        if (word.end >= s.end) {
            s.end = word.end;
            break;
        }
    }
    s.start = snappedStart;

    std::optional<std::size_t> equal;
    for (std::size_t i = 0; i < posSettings.size(); ++i) {
        const POSSetting& t = posSettings[i];
        switch (CompareRanges(s.start, s.end, t.start, t.end)) {
            case RangeRelation::Crossing:
                out = t;
                return kPOSSettingCrossing;
            case RangeRelation::Contains:
                if (IsWordKind(s.kind)) {
                    out = t;
                    return kPOSSettingNested;
                }
                break;
            case RangeRelation::Inside:
                if (IsWordKind(t.kind)) {
                    out = t;
                    return kPOSSettingNested;
                }
                break;
            // Only remembered here, since a later stored range may still refuse the setting.
            case RangeRelation::Equal: equal = i; break;
            case RangeRelation::Disjoint: break;
        }
    }

    if (s.kind == POSSetting::kRemove) {
        if (equal) {
            // The last setting fills the gap, so the list keeps no particular order.
            posSettings[*equal] = posSettings.back();
            posSettings.pop_back();
        }
        return kPOSSettingAccepted;
    }
    if (!equal) {
        if ((s.flags & POSSetting::kFlag) && s.kind == 0) s.kind = POSSetting::kAnyPart;
        posSettings.push_back(s);
        out = s;
        return kPOSSettingAccepted;
    }
    POSSetting& t = posSettings[*equal];
    // On an equal range, either the flag is flipped or only the kind is replaced; flags that come
    // with a new kind are not taken over.
    if (s.KindAndFlags() == POSSetting::kToggleFlag) {
        t.flags ^= POSSetting::kFlag;
    } else {
        t.kind = s.kind;
    }
    out = t;
    return kPOSSettingAccepted;
}

}  // namespace mv
