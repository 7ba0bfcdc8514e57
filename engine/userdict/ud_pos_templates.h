#pragma once
// Which generic entry template serves each inflection of a user entry, and
// the Japanese word kind that selects the inflection rules of its
// translation.

#include <cstdint>

#include "engine/userdict/ud_pos_key.h"

namespace mv {

class UDEntryInOSS_EX;

// Japanese word kinds.
enum : std::int32_t {
    kJapaneseKindAdjective = 0,  // also prepositional phrases
    kJapaneseKindAdverb = 1,
    kJapaneseKindNoun = 2,
    kJapaneseKindVerb = 3,
    kJapaneseKindConjunction = 4,
    kJapaneseKindAdjectivalPreposition = 5,
    kJapaneseKindAdverbialPreposition = 6,
};

struct UDPOSTemplateRow {
    UDPOSKey key;
    std::int32_t japaneseWordKind;
    const char* templateName;
    // 0 any entry; 1 only a verb with a past-participle text; 2 only without.
    std::int32_t pastParticipleMode;
    // 0 any text; 1 only a text beginning with an ASCII capital; 2 only not.
    std::int32_t capitalMode;
};

extern const UDPOSTemplateRow kUDPOSTemplateRows[];
extern const int kUDPOSTemplateRowCount;

inline constexpr int kNoUDPOSTemplateRow = -1;

// The row for that inflection (0-4) of the entry, or kNoUDPOSTemplateRow
// for a part of speech no row serves (a subtype of 0, say).
int FindUDPOSTemplateRow(const UDEntryInOSS_EX& entry, int inflection);
// The same choice from the key and the two conditions: whether the verb has
// a past-participle text and whether the inflection's text begins with an
// ASCII capital.
int FindUDPOSTemplateRow(const UDPOSKey& key, bool hasPastParticiple, bool capital);
// The Japanese word kind of the base form, or -1 when no row has that key.
std::int32_t LookupUDPOSCode(std::int32_t grossPOS, std::int32_t verbSubtype, std::int32_t prepositionSubtype,
                             std::int32_t adjectiveSubtype);

}  // namespace mv
