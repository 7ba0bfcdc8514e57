#pragma once
// One user dictionary entry: an English word or phrase with its part of
// speech, source inflections, semantic labels, the Japanese translation and
// its postpositions. In a user dictionary file each entry is one stream.

#include <array>
#include <cstdint>
#include <string>

#include "engine/userdict/multi_stream_file.h"

namespace mv {

class UDEntryInOSS_EX {
public:
    static constexpr int kInflections = 5;
    static constexpr int kSemanticSlots = 3;
    static constexpr int kPostpositions = 2;
    static constexpr std::size_t kFixedSize = 46;

    // Told of every problem the check finds.
    class ErrorCallback {
    public:
        virtual void Report(std::int32_t field, std::int32_t error, std::int32_t index, const char* text) = 0;

    protected:
        ~ErrorCallback() = default;
    };

    UDEntryInOSS_EX() = default;
    // Builds the record from the selected stream of the file.
    static UDEntryInOSS_EX Read(MultiStreamFile& file);
    // Appends the record to the stream being written.
    void Write(MultiStreamFile& file) const;

    int InflectionCount() const noexcept;
    int SemanticSlotCount() const noexcept;
    int RequiredPostpositionCount() const noexcept;
    void Normalize();
    bool Check(ErrorCallback* callback);
    bool CheckParticles(ErrorCallback* callback);
    bool IsSameEntry(const UDEntryInOSS_EX& other) const noexcept;
    bool Differs(const UDEntryInOSS_EX& other) const noexcept { return !IsSameEntry(other); }
    // First non-empty source inflection slot, 0 when all are empty.
    std::uint32_t LeaderIndex();

    std::int32_t GrossPOS() const noexcept { return grossPOS_; }
    std::uint32_t VerbSubtype() const noexcept { return verbSubtype_; }
    std::int32_t PrepositionSubtype() const noexcept { return prepositionSubtype_; }
    std::int32_t AdjectiveSubtype() const noexcept { return adjectiveSubtype_; }
    std::uint32_t AlwaysUse() const noexcept { return alwaysUse_; }
    std::int32_t LearningCount(int i) const { return learningCounts_.at(i); }
    std::uint32_t LearningFlags(int i) const { return learningFlags_.at(i); }
    const std::u16string& SourceInflection(int i) const { return inflections_.at(i); }
    const std::u16string& SemanticSlot(int i) const { return semantics_.at(i); }
    const std::u16string& Translation() const noexcept { return translation_; }
    const std::u16string& TranslationInflectionPattern() const noexcept { return pattern_; }
    const std::u16string& Postposition(int i) const { return postpositions_.at(i); }
    bool IsValidated() const noexcept { return validated_; }
    bool IsValid() const noexcept { return valid_; }

    // Every change clears the validated flag.
    void SetGrossPOS(std::int32_t value) { grossPOS_ = value, Changed(); }
    void SetVerbSubtype(std::uint32_t value) { verbSubtype_ = value, Changed(); }
    void SetPrepositionSubtype(std::int32_t value) { prepositionSubtype_ = value, Changed(); }
    void SetAdjectiveSubtype(std::int32_t value) { adjectiveSubtype_ = value, Changed(); }
    void SetAlwaysUse(std::uint32_t value) { alwaysUse_ = value, Changed(); }
    void SetLearningCount(int i, std::int32_t value) { learningCounts_.at(i) = value, Changed(); }
    void SetLearningFlags(int i, std::uint32_t value) { learningFlags_.at(i) = value, Changed(); }
    void SetSourceInflection(int i, std::u16string text) {
        inflections_.at(i) = std::move(text);
        leaderKnown_ = false;
        Changed();
    }
    void SetSemanticSlot(int i, std::u16string text) { semantics_.at(i) = std::move(text), Changed(); }
    void SetTranslation(std::u16string text) { translation_ = std::move(text), Changed(); }
    void SetTranslationInflectionPattern(std::u16string text) { pattern_ = std::move(text), Changed(); }
    void SetPostposition(int i, std::u16string text) { postpositions_.at(i) = std::move(text), Changed(); }

private:
    void Changed() noexcept { validated_ = false; }
    void ReportError(ErrorCallback* callback, int field, int error, int index, const char* text = nullptr);

    std::int32_t grossPOS_ = 0;
    std::uint32_t verbSubtype_ = 0;
    std::int32_t prepositionSubtype_ = 0;
    std::int32_t adjectiveSubtype_ = 0;
    std::uint32_t alwaysUse_ = 0;
    std::array<std::int32_t, kInflections> learningCounts_{};
    std::array<std::uint32_t, kInflections> learningFlags_{};
    // An empty text and an absent one mean the same.
    std::array<std::u16string, kInflections> inflections_;
    std::array<std::u16string, kSemanticSlots> semantics_;
    std::u16string translation_;
    std::u16string pattern_;
    std::array<std::u16string, kPostpositions> postpositions_;
    bool validated_ = false;
    bool valid_ = false;
    bool leaderKnown_ = false;
    std::uint32_t leaderIndex_ = 0;
};

// One zero-terminated UTF-8 text of the selected stream.
std::u16string ReadUtf8String(MultiStreamFile& file);
void WriteUtf8String(MultiStreamFile& file, std::u16string_view text);

// White space trimmed at both ends and each inner run one blank.
std::u16string NormalizeSpacesW(std::u16string_view text);
// ASCII white space and full-width spaces trimmed at both ends, in the
// engine's narrow form.
std::u16string TrimJapaneseTextW(std::u16string_view text);

}  // namespace mv
