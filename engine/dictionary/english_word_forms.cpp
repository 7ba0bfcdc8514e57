/*
 * Matches word endings against letter patterns, builds regular inflected forms, and makes spelling
 * variants from rule tables. GenerateVariants first asks the calling thread's cache. On a miss
 * CollectVariants runs the infix rules, then the suffix rules through MatchSuffixPattern, and
 * packs the results as NUL-ended strings; these are stored if they fit and then replayed to the
 * sink. Inflection keeps no state and shares only the letter tests, which know ASCII alone and
 * count y as a vowel.
 */
#include "engine/dictionary/english_word_forms.h"

#include <cctype>
#include <cstring>
#include <string>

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

// Output is written only after the whole pattern has matched, so a false result leaves it
// untouched. For stopped with pattern CCed and replacement C, the stem is 7 - 4 = 3 bytes, C is
// fixed to p, and sto plus p gives stop. Capital C, V, D and W are reserved, so a rule must write
// these letters in lower case when it means them literally.
bool MatchSuffixPattern(char* output, std::size_t capacity, const char* word, std::size_t wordLength,
                        const char* replacement, std::size_t replacementLength, const char* pattern,
                        std::size_t patternLength, int minimumStemLength) {
    const auto stem = static_cast<std::int16_t>(static_cast<int>(wordLength) - static_cast<int>(patternLength));
    // A pattern longer than the word gives a negative stem, which must be rejected before it is
    // used as an index or a size.
    if (stem < minimumStemLength || stem < 0) return false;
    if (static_cast<std::size_t>(stem) + replacementLength + 1 > capacity) return false;
    char consonant = 0;
    char vowel = 0;
    for (std::size_t i = 0; i < patternLength; ++i) {
        const auto c = static_cast<unsigned char>(word[stem + i]);
        switch (pattern[i]) {
        case 'C':
            // Zero means no letter is fixed yet. The repeat must be the identical byte, so Pp does
            // not match CC.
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
        // The offset is that of the replacement, so D and W must stand at the same place in both
        // strings: baking with pattern Ding and replacement De keeps ba, copies k from offset 0
        // and gives bake.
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
    // A y after a vowel stays: try gives tries, play gives plays. The length test also protects
    // the read of the last letter but one.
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
    // The rest keeps its leading blank, so trimming the first word cannot lose the separator: give
    // up with kind 7 splits at 4 and becomes giving up. A text that begins with a blank has an
    // empty first word.
    return InflectWordByRule(text.substr(0, split), kind) + text.substr(split);
}

namespace {

// A direct-mapped memory of words and every variant they have, so that the
// frequent words of a text cost one hash and one comparison. One per thread:
// engines shared by several threads take no lock here, and a hit replays
// exactly what generating the word gives.
class VariantCache {
public:
    static constexpr std::size_t kBuckets = 101;
    static constexpr std::size_t kWordSize = 25;
    static constexpr std::size_t kVariantsSize = 64;

    struct Bucket {
        char key[kWordSize];
        unsigned count;
        // The variants one after another, each ending in a NUL.
        char variants[kVariantsSize];
    };

    // The returned bucket is valid only until a later Store on the same thread overwrites it.
    const Bucket* Find(const char* word, std::size_t length) const {
        if (length >= kWordSize) return nullptr;
        const Bucket& bucket = buckets_[Hash(word)];
        return std::strcmp(bucket.key, word) == 0 ? &bucket : nullptr;
    }
    // Variants that do not fit leave the word out of the cache.
    void Store(const char* word, std::size_t length, const std::string& packed, unsigned count) {
        if (length >= kWordSize) return;
        Bucket& bucket = buckets_[Hash(word)];
        if (packed.size() > kVariantsSize) {
            if (std::strcmp(bucket.key, word) == 0) bucket.key[0] = '\0';
            return;
        }
        // The length test above leaves room for the NUL. A count of zero is stored too, so words
        // without variants also become hits.
        std::memcpy(bucket.key, word, length + 1);
        bucket.count = count;
        if (!packed.empty()) std::memcpy(bucket.variants, packed.data(), packed.size());
    }

private:
    // Adding bytes ignores their order: stop and post both sum to 454 and share bucket 454 % 101 =
    // 50. Find must therefore compare the whole key.
    static std::size_t Hash(const char* word) {
        std::size_t sum = 0;
        for (; *word != '\0'; ++word) sum += static_cast<unsigned char>(*word);
        return sum % kBuckets;
    }

    Bucket buckets_[kBuckets] = {};
};

VariantCache& TheVariantCache() {
    thread_local VariantCache cache;
    return cache;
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

namespace {

// Every variant of the word, each followed by a NUL, in the order the rules
// give them; returns how many.
unsigned CollectVariants(const char* word, std::size_t length, std::string& packed) {
    using namespace morphology_data;
    unsigned count = 0;
    // An infix variant is never longer than its word, so only words that fit
    // the buffer take part.
    constexpr std::size_t kBufferSize = 91;
    if (length >= 5 && length < kBufferSize) {
        for (std::size_t p = 0; p < length; ++p) {
            for (int r = 0; r < kInfixVariantRuleCount; ++r) {
                const InfixVariantRule& rule = kInfixVariantRules[r];
                const auto textLength = std::strlen(rule.text);
                // The lengths are compared first because the unsigned subtraction would wrap. The
                // remainder counts letters on both sides of the matched text.
                if (length < textLength || length - textLength < rule.minimumRemainder) continue;
                if (!BeginsWithNoCase(word + p, rule.text)) continue;
                // A matching stop rule shields the rules after it at this position only; variants
                // from earlier rules stay. The order of the table therefore matters.
                if (rule.stop) break;
                // With a rule replacing our by or, colour matches at p = 3 and gives col plus or,
                // hence color.
                packed.append(word, p);
                packed += rule.replacement;
                packed.append(word + p + textLength);
                packed += '\0';
                ++count;
            }
        }
    }
    char buffer[kBufferSize];
    // These rules also run for words too short for the infix rules. Each match adds a variant,
    // even one already in the list.
    for (int r = 0; r < kSuffixVariantRuleCount; ++r) {
        const SuffixVariantRule& rule = kSuffixVariantRules[r];
        if (MatchSuffixPattern(buffer, kBufferSize, word, rule.replacement, rule.pattern, rule.minimumStem)) {
            packed += buffer;
            packed += '\0';
            ++count;
        }
    }
    return count;
}

void Replay(const char* packed, unsigned count, OutputSink& receiver) {
    for (unsigned i = 0; i < count; ++i) {
        receiver.Output(packed);
        packed += std::strlen(packed) + 1;
    }
}

}  // namespace

// On a miss the variants are stored before the receiver sees them, but replayed from the local
// packed text, which a nested call cannot change.
void GenerateVariants(const char* word, OutputSink& receiver) {
    VariantCache& cache = TheVariantCache();
    const auto length = std::strlen(word);
    if (const auto* bucket = cache.Find(word, length)) {
        // Copied out first: the receiver may generate again and reuse the bucket.
        char variants[VariantCache::kVariantsSize];
        const unsigned count = bucket->count;
        std::memcpy(variants, bucket->variants, sizeof variants);
        Replay(variants, count, receiver);
        return;
    }
    std::string packed;
    const unsigned count = CollectVariants(word, length, packed);
    cache.Store(word, length, packed, count);
    Replay(packed.data(), count, receiver);
}

}  // namespace E_Source_Morphology_Rewriter

namespace variant_cache {
bool IsCached(const char* word, unsigned* count) {
    const auto* bucket = TheVariantCache().Find(word, std::strlen(word));
    if (bucket != nullptr && count != nullptr) *count = bucket->count;
    return bucket != nullptr;
}
}  // namespace variant_cache

}  // namespace mv
