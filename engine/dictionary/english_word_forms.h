#pragma once
// English word-form knowledge that needs no dictionary: the suffix pattern
// matcher, regular inflection of a headword, and British/American and
// alternative-plural spellings of a word.

#include <cstddef>
#include <string>

namespace mv {

bool IsVowelLetter(unsigned char c);
bool IsConsonantLetter(unsigned char c);

// Pattern and replacement letters: C a consonant, V a vowel (the first fixes
// the letter, later ones must repeat it), D any consonant and W any vowel
// (copied from the word by offset); any other letter matches without case.
// Writes the stem and the replaced ending into output (capacity bytes with
// the NUL).
bool MatchSuffixPattern(char* output, std::size_t capacity, const char* word, const char* replacement,
                        const char* pattern, int minimumStemLength);
// The same with the three lengths already known.
bool MatchSuffixPattern(char* output, std::size_t capacity, const char* word, std::size_t wordLength,
                        const char* replacement, std::size_t replacementLength, const char* pattern,
                        std::size_t patternLength, int minimumStemLength);

// Kinds 3 and 6 "s", 5 and 8 "ed", 7 "ing", 23 "more ", 24 "most "; any
// other kind leaves the word (trailing blanks dropped).
std::string InflectWordByRule(const std::string& text, int kind);
// Kinds 4-18 inflect only the first word of a multi-word text.
std::string InflectByRule(const std::string& text, int kind);

namespace E_Source_Morphology_Rewriter {

class OutputSink {
public:
    // The text is valid only during the call.
    virtual void Output(const char* text) = 0;

protected:
    ~OutputSink() = default;
};

// Each spelling variant of the word, never the word itself, in the same order
// whatever was generated before.
void GenerateVariants(const char* word, OutputSink& receiver);

}  // namespace E_Source_Morphology_Rewriter

namespace variant_cache {
// Whether the calling thread's cache holds the word, and with how many variants.
bool IsCached(const char* word, unsigned* count);
}  // namespace variant_cache

}  // namespace mv
