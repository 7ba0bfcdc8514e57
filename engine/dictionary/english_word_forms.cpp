#include "engine/dictionary/english_word_forms.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "engine/dictionary/morphology_tables_data.h"

namespace mv {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c); }
bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool IsVowelLetter(unsigned char c) {
    switch (LowerAscii(c)) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y': return c < 0x80;
    default: return false;
    }
}

bool IsConsonantLetter(unsigned char c) { return IsAsciiLetter(c) && !IsVowelLetter(c); }

bool MatchSuffixPattern(char* output, std::size_t capacity, const char* word, const char* replacement,
                        const char* pattern, int minimumStemLength) {
    return MatchSuffixPattern(output, capacity, word, std::strlen(word), replacement, std::strlen(replacement), pattern,
                              std::strlen(pattern), minimumStemLength);
}

bool MatchSuffixPattern(char* output, std::size_t capacity, const char* word, std::size_t wordLength,
                        const char* replacement, std::size_t replacementLength, const char* pattern,
                        std::size_t patternLength, int minimumStemLength) {
    const auto stem = static_cast<std::int16_t>(static_cast<int>(wordLength) - static_cast<int>(patternLength));
    if (stem < minimumStemLength || stem < 0) return false;
    if (static_cast<std::size_t>(stem) + replacementLength + 1 > capacity) return false;
    char consonant = 0;
    char vowel = 0;
    for (std::size_t i = 0; i < patternLength; ++i) {
        const auto c = static_cast<unsigned char>(word[stem + i]);
        switch (pattern[i]) {
        case 'C':
            if (!IsConsonantLetter(c) || (consonant != 0 && consonant != static_cast<char>(c))) return false;
            consonant = static_cast<char>(c);
            break;
        case 'V':
            if (!IsVowelLetter(c) || (vowel != 0 && vowel != static_cast<char>(c))) return false;
            vowel = static_cast<char>(c);
            break;
        case 'D':
            if (!IsConsonantLetter(c)) return false;
            break;
        case 'W':
            if (!IsVowelLetter(c)) return false;
            break;
        default:
            if (LowerAscii(c) != LowerAscii(static_cast<unsigned char>(pattern[i]))) return false;
        }
    }
    std::memcpy(output, word, static_cast<std::size_t>(stem));
    char* out = output + stem;
    for (std::size_t i = 0; i < replacementLength; ++i) {
        switch (replacement[i]) {
        case 'C': *out++ = consonant; break;
        case 'V': *out++ = vowel; break;
        case 'D':
        case 'W': *out++ = word[stem + i]; break;
        default: *out++ = replacement[i];
        }
    }
    *out = '\0';
    return true;
}

std::string InflectWordByRule(const std::string& text, int kind) {
    std::string word = text;
    while (!word.empty() && static_cast<unsigned char>(word.back()) < 0x80 &&
           IsAsciiSpace(static_cast<unsigned char>(word.back())))
        word.pop_back();
    const auto length = word.size();
    auto endsWith = [&](const char* suffix) {
        const auto n = std::strlen(suffix);
        return length >= n && word.compare(length - n, n, suffix) == 0;
    };
    auto consonantY = [&] {
        return length > 1 && word.back() == 'y' && !IsVowelLetter(static_cast<unsigned char>(word[length - 2]));
    };
    switch (kind) {
    case 3:
    case 6:
        if (length > 1 && (endsWith("s") || endsWith("sh") || endsWith("ch") || endsWith("o") || endsWith("x") ||
                           endsWith("z")))
            return word + "es";
        if (consonantY()) return word.substr(0, length - 1) + "ies";
        return word + "s";
    case 5:
    case 8:
        if (length > 1 && endsWith("e")) return word + "d";
        if (consonantY()) return word.substr(0, length - 1) + "ied";
        return word + "ed";
    case 7:
        if (length > 1 && endsWith("e") && !endsWith("ee")) return word.substr(0, length - 1) + "ing";
        return word + "ing";
    case 23: return "more " + word;
    case 24: return "most " + word;
    default: return word;
    }
}

std::string InflectByRule(const std::string& text, int kind) {
    if (kind < 4 || kind > 18) return InflectWordByRule(text, kind);
    std::size_t split = 0;
    while (split < text.size()) {
        const auto c = static_cast<unsigned char>(text[split]);
        if (c < 0x80 && IsAsciiSpace(c)) break;
        ++split;
    }
    return InflectWordByRule(text.substr(0, split), kind) + text.substr(split);
}

namespace {

// A direct-mapped memory of words with no or one variant, so that the
// frequent words of a text cost one hash and one comparison.
class VariantCache {
public:
    static constexpr std::size_t kBuckets = 101;
    static constexpr std::size_t kWordSize = 25;

    struct Bucket {
        char key[kWordSize];
        unsigned count;
        char variant[kWordSize];
    };

    std::mutex& Lock() { return lock_; }

    // Both with the lock held by the caller.
    Bucket* Find(const char* word) {
        const auto length = std::strlen(word);
        if (length >= kWordSize) return nullptr;
        Bucket& bucket = buckets_[Hash(word)];
        return std::strcmp(bucket.key, word) == 0 ? &bucket : nullptr;
    }
    Bucket* Insert(const char* word) {
        const auto length = std::strlen(word);
        if (length >= kWordSize) return nullptr;
        Bucket& bucket = buckets_[Hash(word)];
        std::memcpy(bucket.key, word, length + 1);
        bucket.count = 0;
        return &bucket;
    }

private:
    static std::size_t Hash(const char* word) {
        std::size_t sum = 0;
        for (; *word != '\0'; ++word) sum += static_cast<unsigned char>(*word);
        return sum % kBuckets;
    }

    std::mutex lock_;
    Bucket buckets_[kBuckets] = {};
};

VariantCache& TheVariantCache() {
    static VariantCache* cache = new VariantCache;  // lives until exit
    return *cache;
}

// Keeps a bucket only while the word has at most one short variant.
void Record(VariantCache::Bucket*& bucket, const char* variant) {
    if (bucket == nullptr) return;
    const auto length = std::strlen(variant);
    if (length >= VariantCache::kWordSize || bucket->count > 0) {
        bucket->key[0] = '\0';
        bucket = nullptr;
        return;
    }
    std::memcpy(bucket->variant, variant, length + 1);
    bucket->count = 1;
}

bool BeginsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (*text == '\0' || LowerAscii(static_cast<unsigned char>(*text)) !=
                                 LowerAscii(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

}  // namespace

namespace E_Source_Morphology_Rewriter {

void GenerateVariants(const char* word, OutputSink& receiver) {
    using namespace morphology_data;
    VariantCache& cache = TheVariantCache();
    {
        std::lock_guard<std::mutex> guard(cache.Lock());
        if (auto* bucket = cache.Find(word)) {
            if (bucket->count > 0) receiver.Output(bucket->variant);
            return;
        }
    }
    std::lock_guard<std::mutex> guard(cache.Lock());
    VariantCache::Bucket* bucket = cache.Insert(word);
    constexpr std::size_t kBufferSize = 91;
    char buffer[kBufferSize];
    const auto length = std::strlen(word);
    // An infix variant is never longer than its word, so only words that fit
    // the buffer take part.
    if (length >= 5 && length < kBufferSize) {
        for (std::size_t p = 0; p < length; ++p) {
            for (int r = 0; r < kInfixVariantRuleCount; ++r) {
                const InfixVariantRule& rule = kInfixVariantRules[r];
                const auto textLength = std::strlen(rule.text);
                if (length < textLength || length - textLength < rule.minimumRemainder) continue;
                if (!BeginsWithNoCase(word + p, rule.text)) continue;
                if (rule.stop) break;
                std::string variant(word, p);
                variant += rule.replacement;
                variant.append(word + p + textLength);
                Record(bucket, variant.c_str());
                receiver.Output(variant.c_str());
            }
        }
    }
    for (int r = 0; r < kSuffixVariantRuleCount; ++r) {
        const SuffixVariantRule& rule = kSuffixVariantRules[r];
        if (MatchSuffixPattern(buffer, kBufferSize, word, rule.replacement, rule.pattern, rule.minimumStem)) {
            Record(bucket, buffer);
            receiver.Output(buffer);
        }
    }
}

}  // namespace E_Source_Morphology_Rewriter

namespace variant_cache {
bool IsCached(const char* word, unsigned* count) {
    VariantCache& cache = TheVariantCache();
    std::lock_guard<std::mutex> guard(cache.Lock());
    auto* bucket = cache.Find(word);
    if (bucket != nullptr && count != nullptr) *count = bucket->count;
    return bucket != nullptr;
}
}  // namespace variant_cache

}  // namespace mv
