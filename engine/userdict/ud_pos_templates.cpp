/*
 * Picks the template row for one inflection of a user entry by scanning the row table from the
 * top. The entry overload reduces the entry to a key and two flags and passes them to the key
 * overload, where the first fitting row wins, so row order decides between overlapping rows. The
 * word-kind lookup scans the same table by key alone.
 */
#include "engine/userdict/ud_pos_templates.h"

#include "engine/userdict/ud_entry.h"

namespace mv {

int FindUDPOSTemplateRow(const UDEntryInOSS_EX& entry, int inflection) {
    if (inflection < 0 || inflection >= UDEntryInOSS_EX::kInflections) return kNoUDPOSTemplateRow;
    // Depends on the entry, not on the inflection asked for: slot 2 is tested even when slot 0 is
    // looked up.
    const bool pastParticiple = entry.GrossPOS() == 4 && !entry.SourceInflection(2).empty();
    const std::u16string& text = entry.SourceInflection(inflection);
    const bool capital = !text.empty() && text[0] >= u'A' && text[0] <= u'Z';
    const UDPOSKey key{entry.GrossPOS(), inflection, static_cast<std::int32_t>(entry.VerbSubtype()),
                       entry.PrepositionSubtype(), entry.AdjectiveSubtype()};
    return FindUDPOSTemplateRow(key, pastParticiple, capital);
}

int FindUDPOSTemplateRow(const UDPOSKey& key, bool hasPastParticiple, bool capital) {
    for (int i = 0; i < kUDPOSTemplateRowCount; ++i) {
        const UDPOSTemplateRow& row = kUDPOSTemplateRows[i];
        if ((row.pastParticipleMode == 2 && hasPastParticiple) || (row.pastParticipleMode == 1 && !hasPastParticiple))
            continue;
        if ((row.capitalMode == 2 && capital) || (row.capitalMode == 1 && !capital)) continue;
        if (row.key == key) return i;
    }
    return kNoUDPOSTemplateRow;
}

std::int32_t LookupUDPOSCode(std::int32_t grossPOS, std::int32_t verbSubtype, std::int32_t prepositionSubtype,
                             std::int32_t adjectiveSubtype) {
    const UDPOSKey key{grossPOS, 0, verbSubtype, prepositionSubtype, adjectiveSubtype};
    for (int i = 0; i < kUDPOSTemplateRowCount; ++i)
        if (kUDPOSTemplateRows[i].key == key) return kUDPOSTemplateRows[i].japaneseWordKind;
    return -1;
}

}  // namespace mv
