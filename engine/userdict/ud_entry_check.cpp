// The check of a user entry before it is stored or used.

#include "engine/base/narrow_string_utils.h"
#include "engine/base/string_conversions.h"
#include "engine/generation/text/sjis_text.h"
#include "engine/userdict/japanese_inflection_rules.h"
#include "engine/userdict/semantic_labels.h"
#include "engine/userdict/ud_entry.h"
#include "engine/userdict/ud_pos_templates.h"

namespace mv {

namespace {

// The limits use different units: words are measured in bytes of the narrow form, translation and
// pattern in UTF-16 units.
constexpr std::size_t kMaxWordBytes = 80;
constexpr std::size_t kMaxWords = 255;
constexpr std::size_t kMaxTranslationUnits = 1023;
constexpr std::size_t kMaxPatternUnits = 1039;
constexpr std::size_t kMaxSemanticAtoms = 10;

enum Field {
    kFieldGrossPOS = 1,
    kFieldVerbSubtype = 2,
    kFieldPrepositionSubtype = 3,
    kFieldAdjectiveSubtype = 4,
    kFieldAlwaysUse = 5,
    kFieldSourceInflections = 8,
    kFieldSemanticSlots = 9,
    kFieldTranslation = 10,
    kFieldPattern = 11,
    kFieldPostpositions = 12,
};

std::string Sjis(const std::u16string& text) { return WideToNarrowString(text.c_str()); }

bool IsValidSjis(const std::string& text) { return FindInvalidSjisChar(text) == text.size(); }

// NextWord moves the cursor along, and an empty word marks the end of the text.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    const char* cursor = text.c_str();
    for (std::string word = NextWord(cursor); !word.empty(); word = NextWord(cursor)) words.push_back(std::move(word));
    return words;
}

// Trail bytes are not skipped, which does no harm: in valid text a lead byte always comes before
// its trail byte, so the answer is already true by then.
bool HasDoubleByteCharacter(const std::string& text) {
    for (unsigned char byte : text)
        if (IsSjisLead(byte)) return true;
    return false;
}

}  // namespace

// A null callback is allowed; callers that need only the verdict pass one.
void UDEntryInOSS_EX::ReportError(ErrorCallback* callback, int field, int error, int index, const char* text) {
    if (callback) callback->Report(field, error, index, text);
}

// Makes sure that the inflections of a verb end in the same particles as its first filled slot.
// With subtype 2 and base "look after", "looked after" passes and "looked at" is reported.
// Adjectives of subtype 2 only need two words in slot 0.
bool UDEntryInOSS_EX::CheckParticles(ErrorCallback* callback) {
    if (grossPOS_ == 1) {
        if (adjectiveSubtype_ == 2 && Words(Sjis(inflections_[0])).size() < 2) {
            ReportError(callback, kFieldSourceInflections, 1, 0);
            return false;
        }
        return true;
    }
    if (grossPOS_ != 4) return true;
    std::size_t n = 0;
    // The number of trailing particles per subtype. ParticleCount in the file class has to agree,
    // or the index would cut off the wrong number of words.
    switch (verbSubtype_) {
        case 2: case 3: case 6: n = 1; break;
        case 4: case 8: n = 2; break;
        default: return true;
    }
    bool ok = true;
    bool haveBase = false;
    std::vector<std::string> particles;
    for (int slot = 0; slot < InflectionCount(); ++slot) {
        if (inflections_[slot].empty()) continue;
        std::vector<std::string> words = Words(Sjis(inflections_[slot]));
        // The first filled slot sets the particles for the rest. If it is too short there is
        // nothing to compare with, so the check ends here.
        if (!haveBase) {
            haveBase = true;
            if (words.size() < n + 1) {
                ReportError(callback, kFieldSourceInflections, 3, slot);
                return false;
            }
            // Collected from the end backwards: "put up with" with n = 2 gives "with", then "up".
            // The comparison below counts the same way.
            for (std::size_t k = 0; k < n; ++k) particles.push_back(words[words.size() - 1 - k]);
            continue;
        }
        if (words.size() < n + 1) {
            ReportError(callback, kFieldSourceInflections, 2, slot);
            ok = false;
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            // The match is exact, including case, and a slot with two wrong particles is reported
            // twice.
            if (words[words.size() - 1 - k] != particles[k]) {
                ReportError(callback, kFieldSourceInflections, 2, slot);
                ok = false;
            }
        }
    }
    return ok;
}

// Goes on after a problem so that the callback hears of them all. Only a remembered success
// returns early; an entry known to be invalid is checked again, because this callback may not have
// heard the errors yet.
bool UDEntryInOSS_EX::Check(ErrorCallback* callback) {
    if (validated_ && valid_) return true;
    bool ok = true;
    auto report = [&](int field, int error, int index, const char* text = nullptr) {
        ReportError(callback, field, error, index, text);
        ok = false;
    };

    if (grossPOS_ < 1 || grossPOS_ > 7) report(kFieldGrossPOS, 11, 0);
    if (grossPOS_ == 4) {
        if (verbSubtype_ < 1 || verbSubtype_ > 9) report(kFieldVerbSubtype, 11, 0);
    } else if (verbSubtype_ != 0) {
        report(kFieldVerbSubtype, 15, 0);
    }

    // Required slots have to be filled and the others empty: a verb of subtype 1 needs slot 0
    // filled and slot 1 empty, one of subtype 2 needs both.
    const int required = RequiredPostpositionCount();
    for (int i = 0; i < kPostpositions; ++i) {
        if (i < required) {
            if (postpositions_[i].empty()) {
                report(kFieldPostpositions, 12, i);
            } else if (!IsValidSjis(Sjis(postpositions_[i]))) {
                report(kFieldPostpositions, 4, i);
            }
        } else if (!postpositions_[i].empty()) {
            report(kFieldPostpositions, 14, i);
        }
    }

    if (grossPOS_ == 6) {
        if (prepositionSubtype_ < 1 || prepositionSubtype_ > 2) report(kFieldPrepositionSubtype, 11, 0);
    } else if (prepositionSubtype_ != 0) {
        report(kFieldPrepositionSubtype, 16, 0);
    }
    if (grossPOS_ == 1) {
        if (adjectiveSubtype_ < 1 || adjectiveSubtype_ > 2) report(kFieldAdjectiveSubtype, 11, 0);
    } else if (adjectiveSubtype_ != 0) {
        report(kFieldAdjectiveSubtype, 17, 0);
    }
    if (alwaysUse_ > 2) report(kFieldAlwaysUse, 11, 0);

    const int inflectionCount = InflectionCount();
    int first = -1;
    // Finds the leader, whose text is examined below; an entry with no filled slot among those its
    // part of speech uses is an error.
    for (int i = 0; i < inflectionCount && first < 0; ++i)
        if (!inflections_[i].empty()) first = i;
    if (first < 0) {
        report(kFieldSourceInflections, 7, 0);
    } else {
        const std::string text = Sjis(inflections_[first]);
        if (!IsValidSjis(text) || HasDoubleByteCharacter(text)) report(kFieldSourceInflections, 4, first);
        std::vector<std::string> words = Words(text);
        for (const std::string& word : words) {
            // A word of 80 bytes passes and one of 81 is reported, once for the whole text.
            if (word.size() > kMaxWordBytes) {
                report(kFieldSourceInflections, 5, first);
                break;
            }
        }
        if (words.size() > kMaxWords) report(kFieldSourceInflections, 6, first);
    }

    const std::string translation = Sjis(translation_);
    if (translation_.empty()) report(kFieldTranslation, 8, 0);
    if (translation_.size() > kMaxTranslationUnits) report(kFieldTranslation, 9, 0);
    if (!IsValidSjis(translation)) report(kFieldTranslation, 4, 0);

    // Slots past the count have to be empty, for example 2 to 4 when the part of speech is 3.
    // Normalize clears them beforehand.
    for (int i = inflectionCount; i < kInflections; ++i)
        if (!inflections_[i].empty()) report(kFieldSourceInflections, 18, i);
    const int semanticCount = SemanticSlotCount();
    for (int i = semanticCount; i < kSemanticSlots; ++i)
        if (!semantics_[i].empty()) report(kFieldSemanticSlots, 19, i);
    for (int j = 0; j < semanticCount; ++j) {
        // Qualified because the member function SemanticSlot hides the type of that name inside
        // the class.
        mv::SemanticSlot slot;
        bool overflow = false;
        try {
            UserSemantics::ParseLabels(slot, Sjis(semantics_[j]), true, &overflow);
            if (overflow) report(kFieldSemanticSlots, 21, j, "10");
        } catch (const UserSemantics::InvalidSemanticLabel& e) {
            // The exception is caught inside the loop so that the remaining slots are still
            // parsed. The text pointer is good only during the call, so a callback that keeps the
            // word has to copy it.
            report(kFieldSemanticSlots, 20, j, e.Word().c_str());
        }
    }
    // The "10" passed to the callback above is a literal and has to change along with this limit.
    static_assert(kMaxSemanticAtoms == mv::SemanticSlot::kAtomCount);

    const std::string pattern = Sjis(pattern_);
    if (!pattern_.empty()) {
        if (grossPOS_ != 1 && grossPOS_ != 4 && grossPOS_ != 7) report(kFieldPattern, 22, 0);
        if (!IsValidSjis(pattern)) report(kFieldPattern, 4, 0);
        if (pattern_.size() > kMaxPatternUnits) report(kFieldPattern, 9, 0);
    }

    // CheckParticles reports to the callback itself, bypassing the lambda, so its result has to be
    // merged into ok here.
    if (!CheckParticles(callback)) ok = false;

    const int kind = LookupUDPOSCode(grossPOS_, static_cast<std::int32_t>(verbSubtype_), prepositionSubtype_,
                                     adjectiveSubtype_);
    // The pattern is judged only when the translation has a rule; otherwise one mistake in the
    // translation would be reported twice.
    if (!HasJapaneseInflectionRule(kind, translation)) {
        report(kFieldTranslation, 10, 0);
    } else if (!IsValidInflectionChoice(kind, translation, pattern)) {
        report(kFieldPattern, 23, 0);
    }

    // The verdict holds until a setter or Normalize clears validated_; valid_ means nothing
    // without it.
    validated_ = true;
    valid_ = ok;
    return ok;
}

}  // namespace mv
