/*
 * Turns an entry into bytes and back, and holds the rules that tie its part of speech to the slots
 * it may use. Read and Write share one layout: a 46-byte block of numbers, then zero-terminated
 * UTF-8 texts in a fixed order. The three count methods derive slot numbers from the part of
 * speech and subtype, and Normalize clears whatever lies beyond them. Code here that writes fields
 * directly has to reset the validated and leader flags itself, as the setters do.
 */
#include "engine/userdict/ud_entry.h"

#include "engine/base/string_conversions.h"
#include "engine/base/wide_string_utils.h"
#include "engine/generation/text/sjis_text.h"
#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/utf8_codec.h"

namespace mv {

namespace {

// Assembles the number by shifts, low byte first, so the file layout does not depend on the host:
// bytes 01 02 00 00 give 513.
std::uint32_t GetUint32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void PutUint32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// No length is stored, so the text is read byte by byte up to its zero. A stream that ends before
// the zero throws, while a lone zero is an empty text.
std::u16string ReadUtf8String(MultiStreamFile& file) {
    std::string bytes;
    for (;;) {
        char byte;
        if (file.Read(&byte, 1) != 1) throw UDEntryBadFormatException();
        if (byte == '\0') break;
        bytes += byte;
    }
    return Utf8ToUtf16(bytes);
}

void WriteUtf8String(MultiStreamFile& file, std::u16string_view text) {
    std::string bytes = Utf16ToUtf8(text);
    bytes += '\0';
    file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Block layout: counts at 0 to 19, flags at 20 to 39, alwaysUse_ at 40, part of speech at 44,
// subtype at 45. Only upper limits are tested for subtypes, so 0 gets through here and is left for
// Check to report.
UDEntryInOSS_EX UDEntryInOSS_EX::Read(MultiStreamFile& file) {
    unsigned char fixed[kFixedSize];
    if (file.Read(fixed, kFixedSize) != kFixedSize) throw UDEntryBadFormatException();
    UDEntryInOSS_EX entry;
    entry.grossPOS_ = fixed[44];
    if (entry.grossPOS_ < 1 || entry.grossPOS_ > 7) throw CorruptUDFile();
    // One byte serves three fields; the part of speech decides which of them receives it, and for
    // the other parts of speech it is ignored.
    unsigned subtype = fixed[45];
    switch (entry.grossPOS_) {
        case 4:
            if (subtype > 9) throw CorruptUDFile();
            entry.verbSubtype_ = subtype;
            break;
        case 6:
            if (subtype > 2) throw CorruptUDFile();
            entry.prepositionSubtype_ = static_cast<std::int32_t>(subtype);
            break;
        case 1:
            if (subtype > 2) throw CorruptUDFile();
            entry.adjectiveSubtype_ = static_cast<std::int32_t>(subtype);
            break;
        default:
            break;
    }
    entry.alwaysUse_ = GetUint32(fixed + 40);
    if (entry.alwaysUse_ > 2) throw CorruptUDFile();
    for (int i = 0; i < kInflections; ++i) {
        entry.learningCounts_[i] = static_cast<std::int32_t>(GetUint32(fixed + 4 * i));
        entry.learningFlags_[i] = GetUint32(fixed + 20 + 4 * i);
    }
    // Nothing in the stream names a text, so this order has to match Write exactly.
    for (auto& text : entry.inflections_) text = ReadUtf8String(file);
    for (auto& text : entry.semantics_) text = ReadUtf8String(file);
    entry.translation_ = ReadUtf8String(file);
    entry.pattern_ = ReadUtf8String(file);
    for (auto& text : entry.postpositions_) text = ReadUtf8String(file);
    return entry;
}

void UDEntryInOSS_EX::Write(MultiStreamFile& file) const {
    unsigned char fixed[kFixedSize] = {};
    for (int i = 0; i < kInflections; ++i) {
        PutUint32(fixed + 4 * i, static_cast<std::uint32_t>(learningCounts_[i]));
        PutUint32(fixed + 20 + 4 * i, learningFlags_[i]);
    }
    PutUint32(fixed + 40, alwaysUse_);
    fixed[44] = static_cast<unsigned char>(grossPOS_);
    // Only the subtype belonging to the part of speech is stored; the other two come back as 0
    // after a Read.
    std::uint32_t subtype = grossPOS_ == 1   ? static_cast<std::uint32_t>(adjectiveSubtype_)
                            : grossPOS_ == 4 ? verbSubtype_
                            : grossPOS_ == 6 ? static_cast<std::uint32_t>(prepositionSubtype_)
                                             : 0;
    fixed[45] = static_cast<unsigned char>(subtype);
    file.Write(fixed, kFixedSize);
    for (const auto& text : inflections_) WriteUtf8String(file, text);
    for (const auto& text : semantics_) WriteUtf8String(file, text);
    WriteUtf8String(file, translation_);
    WriteUtf8String(file, pattern_);
    for (const auto& text : postpositions_) WriteUtf8String(file, text);
}

int UDEntryInOSS_EX::InflectionCount() const noexcept {
    switch (grossPOS_) {
        case 3: return 2;
        case 4: return 5;
        case 1: case 2: case 5: case 6: case 7: return 1;
        default: return 0;
    }
}

// Follows the current subtype, so changing that can turn a filled slot into a surplus one: a verb
// going from subtype 2 to 5 drops from three slots to one.
int UDEntryInOSS_EX::SemanticSlotCount() const noexcept {
    switch (grossPOS_) {
        case 1: return adjectiveSubtype_ == 1 ? 1 : adjectiveSubtype_ == 2 ? 2 : 0;
        case 3: case 6: return 1;
        case 4:
            switch (verbSubtype_) {
                case 1: case 6: case 8: return 2;
                case 2: case 3: case 4: return 3;
                case 5: case 7: case 9: return 1;
                default: return 0;
            }
        default: return 0;
    }
}

int UDEntryInOSS_EX::RequiredPostpositionCount() const noexcept {
    if (grossPOS_ == 4) {
        switch (verbSubtype_) {
            case 1: case 3: case 6: case 8: case 9: return 1;
            case 2: case 4: return 2;
            default: return 0;
        }
    }
    return grossPOS_ == 1 && adjectiveSubtype_ == 2 ? 1 : 0;
}

// IndexText later cuts off particles at blanks, which relies on this form: "  look   after "
// becomes "look after".
std::u16string NormalizeSpacesW(std::u16string_view text) {
    return TrimTrailingSpace(TrimLeadingSpace(CollapseWhiteSpace(text)));
}

std::u16string TrimJapaneseTextW(std::u16string_view text) {
    // The copy supplies the terminating zero that a view need not have.
    std::u16string wide(text);
    return MultiByteToWideString(CopyTrimmed(WideToNarrowString(wide.c_str())).c_str());
}

void UDEntryInOSS_EX::Normalize() {
    int count = InflectionCount();
    for (int i = 0; i < kInflections; ++i) {
        if (i < count) {
            inflections_[i] = NormalizeSpacesW(inflections_[i]);
        } else {
            inflections_[i].clear();
            learningCounts_[i] = 0;
            learningFlags_[i] = 0;
        }
    }
    // The texts were changed without the setter, so a remembered leader may be stale: a slot 0 of
    // blanks only is now empty and the leader moves on.
    leaderKnown_ = false;
    translation_ = TrimJapaneseTextW(translation_);
    pattern_ = TrimJapaneseTextW(pattern_);
    if (grossPOS_ == 4) {
        prepositionSubtype_ = 0;
    } else {
        verbSubtype_ = 0;
    }
    for (int i = SemanticSlotCount(); i < kSemanticSlots; ++i) semantics_[i].clear();
    // Check reports a pattern on any other part of speech.
    if (grossPOS_ != 1 && grossPOS_ != 4 && grossPOS_ != 7) pattern_.clear();
    for (int i = RequiredPostpositionCount(); i < kPostpositions; ++i) postpositions_[i].clear();
    validated_ = false;
}

// Learning counts, learning flags and alwaysUse_ are left out, so entries differing only in those
// count as the same.
bool UDEntryInOSS_EX::IsSameEntry(const UDEntryInOSS_EX& other) const noexcept {
    return grossPOS_ == other.grossPOS_ && verbSubtype_ == other.verbSubtype_ &&
           prepositionSubtype_ == other.prepositionSubtype_ && adjectiveSubtype_ == other.adjectiveSubtype_ &&
           inflections_ == other.inflections_ && semantics_ == other.semantics_ &&
           translation_ == other.translation_ && pattern_ == other.pattern_ && postpositions_ == other.postpositions_;
}

// The search runs once and is remembered until a source inflection changes.
std::uint32_t UDEntryInOSS_EX::LeaderIndex() {
    if (!leaderKnown_) {
        leaderIndex_ = 0;
        for (int i = 0; i < kInflections; ++i) {
            if (!inflections_[i].empty()) {
                leaderIndex_ = static_cast<std::uint32_t>(i);
                break;
            }
        }
        leaderKnown_ = true;
    }
    return leaderIndex_;
}

}  // namespace mv
