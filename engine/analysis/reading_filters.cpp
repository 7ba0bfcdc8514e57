// Which readings the parser may see: co-occurrence codes, learning and
// selection switches, technical-dictionary variants, restricted readings of
// priorities 2 and 5, enforced priority-4 readings, subject domains.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>

#include "engine/analysis/lookup_tables_data.h"
#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/word_lookup.h"
#include "engine/analysis/word_tests.h"
#include "engine/dictionary/generic_entries.h"
#include "engine/dictionary/hyphen_rewriters.h"

namespace mv {

namespace {

// The name is looked up once and the code kept, as the loops below ask for it per reading.
int NounCode() {
    static const int code = POSCodeOfName("N");
    return code;
}

// Plain range tests do not depend on the locale, and bytes outside ASCII fail all three, so they
// count as neither letters nor digits.
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The computing domain, and how strongly an unknown identifier points to it: two such
// words, or one beside a word of the field, make the sentence technical.
constexpr int kComputersDomain = 20;
constexpr std::int32_t kIdentifierEvidence = 2;

// SQLite, GnuPG, eSpeak, avx2, e2fsprogs: a word no dictionary knows that mixes small and
// capital letters, or letters and digits, is the name of a program, a format or a command.
bool LooksLikeIdentifier(const std::string& text) {
    // SQLite passes with three capitals, eSpeak with a capital after a small letter, avx2 with a
    // digit beside three letters. Paris has one leading capital and fails, NASA has no small
    // letter and fails, and a character other than an ASCII letter or digit rejects the word at
    // once.
    std::size_t upper = 0, lower = 0, digits = 0;
    bool upperAfterLower = false;
    for (char c : text) {
        if (IsAsciiUpper(c)) {
            upperAfterLower = upperAfterLower || lower > 0;
            ++upper;
        } else if (IsAsciiLower(c)) {
            ++lower;
        } else if (IsAsciiDigit(c)) {
            ++digits;
        } else {
            return false;
        }
    }
    if (lower == 0) return false;
    // McDonald, MacLeod: a family name
    if (text.rfind("Mc", 0) == 0 || text.rfind("Mac", 0) == 0) return false;
    return upperAfterLower || upper >= 2 || (digits > 0 && upper + lower >= 2);
}

// findutils, dpkg, fetchmail-ssl, libapt-pkg: a lower-case word no dictionary knows, in an
// English text whose dictionaries hold the everyday vocabulary, is almost always the name of
// a program, a package or a file.
bool LooksLikeProgramName(const std::string& text) {
    // The length test comes first because front and back need a non-empty string. Punctuation may
    // stand inside the name but not at its end.
    if (text.size() < 3 || !IsAsciiLower(text.front())) return false;
    if (!IsAsciiLower(text.back()) && !IsAsciiDigit(text.back())) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsAsciiLower(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.';
    });
}

// The two ranges do not meet, and numbers 0 and 998 upwards fall in neither, so such dictionaries
// are passed over by tests for general or technical ones.
bool IsGeneralDictionary(unsigned number) { return number >= 1 && number <= 99; }
bool IsTechnicalDictionary(unsigned number) { return number >= 100 && number <= 997; }

const std::unordered_set<std::string>& BuiltInCooccurrenceCodes() {
    static const std::unordered_set<std::string> codes(lookup_data::kCooccurrenceCodes,
                                                       lookup_data::kCooccurrenceCodes +
                                                           lookup_data::kCooccurrenceCodeCount);
    return codes;
}

// The three grammar codes of a reading.
struct Codes {
    GrammarCodeFields fields;
    explicit Codes(const FinePOS_EX& finePOS) { finePOS.GrammarCodes(fields); }
};

std::uint16_t DictionaryNumberOf(const FinePOS_EX& finePOS) {
    return finePOS.Entry().GetDictionary().DictionaryNumber();
}

DomainSet DomainSetOfTags(const FinePOS_EX& finePOS) {
    DomainSet set;
    for (const DomainTag& tag : finePOS.DomainTags()) set.Add(tag.domain);
    return set;
}

bool SameReading(const FinePOS_EX& a, const FinePOS_EX& b) {
    return a.Id() == b.Id() && a.Entry().IsSameEntry(b.Entry());
}

int GroupOf(int code) {
    const int gross = GrossPOSOfCode(code);
    // Prepositions and prepositional phrases are one group.
    return gross == kGrossPrepositionalPhrase ? kGrossPreposition : gross;
}

// The edge scoring's exclusion of a translation.
bool IsParaphraseExcluded(const SentenceAnalysis& analysis, Dictionary_EX::LearningInterface& learning,
                          const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase) {
    // A learned weight of exactly -1 excludes the translation before anything else is asked. Any
    // other learned weight exempts it from the domain test, but not from the selection switches,
    // which are checked last.
    float weight = 0.0f;
    const bool learned = learning.GetWeight(finePOS, paraphrase, weight);
    if (learned && weight == -1.0f) return true;
    if (paraphrase.ParaphraseDomainOnly() && !learned &&
        !analysis.domainCounts.ParaphraseFitsDomains(finePOS.Entry(), paraphrase)) {
        return true;
    }
    switch (paraphrase.UsageCondition()) {
        case 1: return !analysis.selectionMode.first;
        case 2: return !analysis.selectionMode.second;
        case 3: return !analysis.selectionMode.third;
        default: return false;
    }
}

}  // namespace

bool IsSamePOSGroup(const FinePOS_EX& a, const FinePOS_EX& b) { return GroupOf(a.POSCode()) == GroupOf(b.POSCode()); }

int CompareReadingPreference(const FinePOS_EX* candidate, const FinePOS_EX* current,
                             const SentenceAnalysis& analysis) {
    // A positive result means the candidate wins, a negative one that the current reading stays,
    // and zero a tie. Having a reading beats having none.
    if (!current) return candidate ? 1 : 0;
    if (!candidate) return -1;
    const auto priorityClass = [&](const FinePOS_EX& finePOS) {
        const int priority = finePOS.Priority();
        // Priorities 2 and 5 count only while their stage flag is on; otherwise they rank as 0,
        // which loses as a candidate.
        if (priority == 2) return analysis.stageFlags[0] ? 2 : 0;
        if (priority == 5) return analysis.stageFlags[1] ? 5 : 0;
        return priority;
    };
    const int c = priorityClass(*candidate);
    const int k = priorityClass(*current);
    // A candidate of class 5 beats every other class, and one of class 2 loses to class 5. A
    // candidate of another class loses outright. What remains is decided by the dictionaries.
    if (c == 5) {
        if (k != 5) return 1;
    } else if (!(c == 2 && k != 5)) {
        return -1;
    }
    // The lower dictionary value wins: current 30 against candidate 10 gives 20, in favour of the
    // candidate. The cast drops fractions, so a difference of 0.5 is a tie.
    const double difference = analysis.dictionaryPriorities.PriorityOf(DictionaryNumberOf(*current)) -
                              analysis.dictionaryPriorities.PriorityOf(DictionaryNumberOf(*candidate));
    return static_cast<int>(difference);
}

void WordLookup::FilterCooccurrenceCodes() {
    // The first codes of all readings are gathered before anything is removed, so a code still
    // counts as named when the reading that named it is dropped later. As a reading names its own
    // first code, in effect only its second and third can fail.
    std::set<std::string> named;
    for (SpanCell& cell : analysis_.cells) {
        for (const Derivation& derivation : cell) {
            const Codes codes(ReadingOf(derivation));
            if (IsAsciiLower(codes.fields[0][0])) named.insert(codes.fields[0]);
        }
    }
    const auto& builtIn = BuiltInCooccurrenceCodes();
    // In this cell order x is the span's length less one and e its last word, so the first word is
    // e - x: x = 1, e = 3 is the span of words 2 and 3. Cell(f, e) takes the first and last word
    // instead.
    for (std::size_t x = 0; x < n_; ++x) {
        for (std::size_t e = x; e < n_; ++e) {
            SpanCell& cell = analysis_.cells[CellIndex(x, e)];
            // Running from the back keeps the indexes still to be visited valid when a reading is
            // removed.
            for (std::size_t i = cell.count; i-- > 0;) {
                const Codes codes(ReadingOf(cell.derivations[i]));
                for (const char* code : codes.fields) {
                    if (IsAsciiLower(code[0]) && !named.count(code) && !builtIn.count(code)) {
                        cell.RemoveDerivation(i);
                        // One unmatched code is enough. Going on would test the codes of a reading
                        // already removed and could remove a second one at the same index.
                        break;
                    }
                }
            }
        }
    }
}

void WordLookup::DropSwitchedOffReadings() {
    for (SpanCell& cell : analysis_.cells) {
        for (std::size_t i = cell.count; i-- > 0;) {
            const FinePOS_EX& finePOS = ReadingOf(cell.derivations[i]);
            Dictionary_EX::LearningInterface* learning = finePOS.Entry().GetDictionary().GetLearningInterface(false);
            // Readings from a dictionary without a learning interface are kept, whatever the
            // switches say.
            if (!learning) continue;
            // The reading stays as soon as one translation is usable. One with no translations at
            // all never enters the loop and is removed.
            bool excluded = true;
            for (ForwardIterator<Paraphrase_EX> it = finePOS.Paraphrases(); !it.AtEnd() && excluded; it.Next())
                excluded = IsParaphraseExcluded(analysis_, *learning, finePOS, it.Current());
            if (excluded) cell.RemoveDerivation(i);
        }
    }
}

void WordLookup::KeepModalsBeforeVerbs() {
    // This compares prefixes, not whole names, so "V" accepts every name that begins with V.
    const auto isNamed = [](const FinePOS_EX& reading, const char* prefix) {
        const char* name = POSName(reading.POSCode());
        return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    };
    const auto hasReading = [&](std::size_t i, auto&& test) {
        for (const Derivation& derivation : analysis_.Cell(i, i))
            if (test(ReadingOf(derivation))) return true;
        return false;
    };
    // A verb's plain form (keep, install, be, have) as the modal's complement.
    const auto plainVerb = [&](const FinePOS_EX& reading) {
        if (isNamed(reading, "BE") || isNamed(reading, "HAVE")) return true;
        if (!isNamed(reading, "V")) return false;
        GrammarCodeFields codes;
        reading.GrammarCodes(codes);
        return std::strncmp(codes[0], "P1I0", 4) == 0;
    };
    const auto adverb = [&](const FinePOS_EX& reading) { return isNamed(reading, "ADV") || isNamed(reading, "NEG"); };
    // Only the one-word cell of the modal is narrowed; longer spans over it are left alone. The
    // bound leaves out the last word, which has nothing after it, and also holds for an empty
    // sentence.
    for (std::size_t i = 0; i + 1 < n_; ++i) {
        if (!hasReading(i, [&](const FinePOS_EX& r) { return isNamed(r, "AUX"); })) continue;
        // will also be, can not be: adverbs may stand between.
        std::size_t next = i + 1;
        while (next + 1 < n_ && next < i + 3 && hasReading(next, adverb)) ++next;
        if (!hasReading(next, plainVerb)) continue;
        SpanCell& cell = analysis_.Cell(i, i);
        // An AUX reading was found above, so this cannot empty the cell.
        for (std::size_t k = cell.count; k-- > 0;)
            if (!isNamed(ReadingOf(cell.derivations[k]), "AUX")) cell.RemoveDerivation(k);
    }
}

// Records in each cell its preferred reading of priority class 2 or 5, for FixRestrictedSpans to
// use. Nothing is removed here.
void WordLookup::ChooseRestrictedReadings() {
    for (SpanCell& cell : analysis_.cells) {
        for (std::size_t i = cell.count; i-- > 0;) {
            const FinePOS_EX& candidate = ReadingOf(cell.derivations[i]);
            const int priority = PriorityClass(candidate);
            if (priority != 2 && priority != 5) continue;
            const FinePOS_EX* current = cell.restrictedReading ? &*cell.restrictedReading : nullptr;
            // Only a strict win replaces the choice, so among equals the one met first stays,
            // which is the one nearest the end of the cell.
            if (CompareReadingPreference(&candidate, current, analysis_) > 0) cell.restrictedReading = candidate;
        }
    }
}

// Builds a changed copy of a reading in a temporary dictionary: the grammar codes may be altered,
// and every translation gets the given semantic slots. The source reading itself is not edited.
FinePOS_EX WordLookup::MakeTechnicalVariant(const FinePOS_EX& reading, const SemanticSlot (&slots)[3]) {
    Codes codes(reading);
    char* first = codes.fields[0];
    // The twelfth character exists only if the string is longer than 11. For nouns M becomes N
    // there and U becomes 9; other letters and other parts of speech keep their code.
    if (reading.POSCode() == NounCode() && std::strlen(first) > 11) {
        if (first[11] == 'M') {
            first[11] = 'N';
        } else if (first[11] == 'U') {
            first[11] = '9';
        }
    }
    const std::uint16_t number = DictionaryNumberOf(reading);
    // One temporary dictionary is kept per source number and shared by later variants. It carries
    // the source's number, so tests on dictionary numbers treat a variant like the reading it came
    // from.
    auto found = analysis_.variantDictionaries.find(number);
    if (found == analysis_.variantDictionaries.end()) {
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        dictionary->SetDictionaryNumber(number);
        found = analysis_.variantDictionaries.emplace(number, dictionary).first;
    }
    const Entry_EX entry = FindOrAddTemporaryEntry(found->second, reading.Entry().KeyText());
    const FinePOS_EX variant = CopyFinePOSInto(entry, reading);
    variant.EntryRep()->SetGrammarCodes(variant.Id(), codes.fields);
    for (const Paraphrase_EX& paraphrase : ParaphrasesInCopyOrder(reading)) {
        const Paraphrase_EX copy = CopyParaphraseInto(variant, paraphrase);
        copy.EntryRep()->SetSemanticSlots(copy.Id(), slots);
    }
    return variant;
}

// Each technical reading meets one of four ends: it is dropped when a general reading has the same
// domains, replaced by a variant with the slots of a general noun of the same translation,
// replaced by variants built from the categories of general nouns, or left as it is when there are
// none.
void WordLookup::ResolveTechnicalReadings() {
    for (std::size_t x = 0; x < n_; ++x) {
        for (std::size_t e = x; e < n_; ++e) {
            const std::size_t index = CellIndex(x, e);
            // Variants added to the cell are not looked at again.
            std::size_t end = analysis_.cells[index].count;
            for (std::size_t i = 0; i < end;) {
                SpanCell& cell = analysis_.cells[index];
                // Held by value, because the derivation's link is redirected below while further
                // variants are still being made from this reading.
                const FinePOS_EX reading = ReadingOf(cell.derivations[i]);
                const Dictionary_EX dictionary = reading.Entry().GetDictionary();
                if (!IsTechnicalDictionary(dictionary.DictionaryNumber())) {
                    ++i;
                    continue;
                }
                const DomainSet technical = dictionary->SubjectDomains();
                bool covered = false;
                std::optional<Paraphrase_EX> generalNoun;
                std::string storedTranslation;
                {
                    ForwardIterator<Paraphrase_EX> first = reading.Paraphrases();
                    if (!first.AtEnd()) storedTranslation = first.Current().StoredTranslation();
                }
                // Variants already added to the cell take part in this scan but carry a technical
                // number, so the general-dictionary test passes over them.
                for (std::size_t j = 0; j < cell.count; ++j) {
                    if (j == i) continue;
                    const FinePOS_EX& other = ReadingOf(cell.derivations[j]);
                    if (!IsGeneralDictionary(DictionaryNumberOf(other))) continue;
                    // The sets must be equal, not merely overlap: {3, 5} is not covered by {3}.
                    // The emptiness test keeps a technical dictionary without domains from
                    // matching each general reading without tags.
                    if (!technical.IsEmpty() && DomainSetOfTags(other) == technical) covered = true;
                    if (!generalNoun && other.POSCode() == NounCode()) {
                        for (ForwardIterator<Paraphrase_EX> it = other.Paraphrases(); !it.AtEnd(); it.Next()) {
                            if (it.Current().StoredTranslation() == storedTranslation) {
                                generalNoun = it.Current();
                                break;
                            }
                        }
                    }
                }
                if (covered) {
                    cell.RemoveDerivation(i);
                    // i stays where it is, since another reading may now stand there, and end
                    // shrinks with the cell so that added variants remain outside the loop.
                    --end;
                    continue;
                }
                if (generalNoun) {
                    SemanticSlot slots[3];
                    generalNoun->SemanticSlots(slots);
                    const FinePOS_EX variant = MakeTechnicalVariant(reading, slots);
                    // Redirecting the link swaps the variant in place, so the cell keeps its count
                    // and the loop bound stays right.
                    analysis_.cells[index].derivations[i].firstLink = analysis_.AddReading(variant);
                    ++i;
                    continue;
                }
                // The general categories of the span's nouns.
                const auto collect = [&](const SpanCell& from, std::set<std::int16_t>& codes) {
                    for (const Derivation& derivation : from) {
                        const FinePOS_EX& other = ReadingOf(derivation);
                        if (other.POSCode() != NounCode()) continue;
                        const unsigned number = DictionaryNumberOf(other);
                        // Only nouns from the remaining dictionaries supply categories; user,
                        // technical, special-token and unknown-word entries are left out.
                        if (IsUserDictionaryNumber(number) || IsTechnicalDictionary(number) ||
                            number == SentenceAnalysis::kSpecialTokenDictionary ||
                            number == SentenceAnalysis::kUnknownWordDictionary) {
                            continue;
                        }
                        for (ForwardIterator<Paraphrase_EX> it = other.Paraphrases(); !it.AtEnd(); it.Next()) {
                            SemanticSlot slots[3];
                            it.Current().SemanticSlots(slots);
                            for (std::int16_t atom : slots[0].atoms) {
                                // A zero atom ends the list within the slot. Only the first of the
                                // three slots is read.
                                if (atom == 0) break;
                                codes.insert(atom);
                            }
                        }
                    }
                };
                std::set<std::int16_t> categories;
                collect(cell, categories);
                // A phrase without categories of its own borrows those of its last word: the span
                // of words 2 to 4 looks at word 4. For a single word that would be the same cell
                // again, hence the test on x.
                if (x > 0 && categories.empty()) collect(analysis_.cells[CellIndex(0, e)], categories);
                if (categories.empty()) {
                    ++i;
                    continue;
                }
                const std::vector<std::int16_t> ordered(categories.begin(), categories.end());
                bool firstGroup = true;
                // The set has sorted the categories and removed repeats. They are dealt out
                // kAtomCount at a time: one more than kAtomCount gives two variants, a full one
                // that takes the place of the reading and a second with a single atom, which is
                // added to the cell.
                for (std::size_t g = 0; g < ordered.size(); g += SemanticSlot::kAtomCount) {
                    SemanticSlot slots[3];
                    slots[0].flags = 3;
                    for (std::size_t k = 0; k < SemanticSlot::kAtomCount && g + k < ordered.size(); ++k)
                        slots[0].atoms[k] = ordered[g + k];
                    const FinePOS_EX variant = MakeTechnicalVariant(reading, slots);
                    if (firstGroup) {
                        analysis_.cells[index].derivations[i].firstLink = analysis_.AddReading(variant);
                        firstGroup = false;
                    } else {
                        AddLexicalReading(variant, e - x, x, false);
                    }
                }
                ++i;
            }
        }
    }
}

// Tells whether a span that partly overlaps this one carries a flag of the mask, whose low byte is
// matched against flags and high byte against flags2. For the span 2-4, both 1-3 and 3-5 are
// looked at, while 1-4, 2-5 and 3-3 are not. A single word can have no such neighbour, so the
// answer is then false.
bool WordLookup::NearbyForcedSpan(std::size_t first, std::size_t last, std::uint16_t mask) const {
    const auto carries = [&](std::size_t f, std::size_t e) {
        const SpanCell& cell = analysis_.Cell(f, e);
        return ((cell.flags | (cell.flags2 << 8)) & mask) != 0;
    };
    for (std::size_t f = 0; f < first; ++f) {
        for (std::size_t e = first; e < last; ++e) {
            if (carries(f, e)) return true;
        }
    }
    for (std::size_t f = first + 1; f <= last; ++f) {
        for (std::size_t e = last + 1; e < n_; ++e) {
            if (carries(f, e)) return true;
        }
    }
    return false;
}

// Visits the spans in the requested relations, shorter ones first. A non-zero answer from the
// function stops the walk and is returned; zero means that every matching span was visited.
// Against 2-4, the span 3-4 is inside, 1-4 contains it and 3-5 crosses it.
int WordLookup::ForEachRelatedSpan(std::size_t first, std::size_t last, const SpanRelations& relations,
                                   const std::function<int(std::size_t, std::size_t)>& function) {
    for (std::size_t x = 0; x < n_; ++x) {
        for (std::size_t e = x; e < n_; ++e) {
            const std::size_t f = e - x;
            if (e < first || f > last) continue;  // no overlap
            const bool equal = f == first && e == last;
            const bool inside = !equal && first <= f && e <= last;
            const bool contains = !equal && f <= first && last <= e;
            const bool crosses = (first < f && f < last && last < e) || (f < first && first < e && e < last);
            if ((relations.equal && equal) || (relations.inside && inside) || (relations.contains && contains) ||
                (relations.crosses && crosses)) {
                if (const int result = function(f, e)) return result;
            }
        }
    }
    return 0;
}

// The callback always answers 0, so the walk reaches every matching span. Equality is not
// requested here, as the callers go on working with the span itself.
void WordLookup::ClearRelatedSpans(std::size_t first, std::size_t last, bool contains, bool crosses, bool inside) {
    SpanRelations relations;
    relations.contains = contains;
    relations.crosses = crosses;
    relations.inside = inside;
    ForEachRelatedSpan(first, last, relations, [&](std::size_t f, std::size_t e) {
        analysis_.Cell(f, e).ClearReadings();
        return 0;
    });
}

// Settles the spans with a class 5 restricted reading greedily: the best one is fixed, its related
// spans are emptied, and the choice is repeated among what is left. It reads what
// ChooseRestrictedReadings stored, so that must have run before.
void WordLookup::FixRestrictedSpans() {
    const auto restrictedFive = [&](std::size_t f, std::size_t e) -> const FinePOS_EX* {
        const SpanCell& cell = analysis_.Cell(f, e);
        if (!cell.restrictedReading || PriorityClass(*cell.restrictedReading) != 5) return nullptr;
        return &*cell.restrictedReading;
    };
    // Indexed by first word, this holds the last word of the best such span starting there, or -1
    // for none.
    std::vector<long> chosen(n_, -1);
    for (std::size_t x = 0; x < n_; ++x) {
        for (std::size_t e = x; e < n_; ++e) {
            const std::size_t f = e - x;
            const FinePOS_EX* reading = restrictedFive(f, e);
            if (!reading) continue;
            if (chosen[f] < 0) {
                chosen[f] = static_cast<long>(e);
                continue;
            }
            const int result =
                CompareReadingPreference(reading, restrictedFive(f, static_cast<std::size_t>(chosen[f])), analysis_);
            // For one starting word e only grows during this scan, so a tie goes to the longer
            // span.
            if (result > 0 || (result == 0 && chosen[f] < static_cast<long>(e))) chosen[f] = static_cast<long>(e);
        }
    }
    for (;;) {
        std::optional<std::size_t> best;
        for (std::size_t s = 0; s < n_; ++s) {
            if (chosen[s] < 0) continue;
            // The comparison is strict, so among equally good spans the leftmost is fixed first.
            if (!best || CompareReadingPreference(restrictedFive(s, static_cast<std::size_t>(chosen[s])),
                                                  restrictedFive(*best, static_cast<std::size_t>(chosen[*best])),
                                                  analysis_) > 0) {
                best = s;
            }
        }
        if (!best) return;
        const std::size_t s = *best;
        const std::size_t e = static_cast<std::size_t>(chosen[s]);
        const FinePOS_EX restricted = *analysis_.Cell(s, e).restrictedReading;
        ClearRelatedSpans(s, e, true, true, true);
        for (std::size_t i = 0; i <= e; ++i) {
            // The signed comparison lets -1 fall below s and be skipped. The fixed start is itself
            // reset here, and a start at -1 is not filled again, which is what ends the outer
            // loop.
            if (chosen[i] < static_cast<long>(s)) continue;
            chosen[i] = -1;
            // A span reaching into the fixed one was emptied: choose again
            // among the spans before it.
            if (i >= s) continue;
            // With 2-4 fixed and 1-3 chosen before, only the span 1-1 can replace it, because j
            // stays below s. Ties again go to the longer span.
            for (std::size_t j = i; j < s; ++j) {
                const FinePOS_EX* reading = restrictedFive(i, j);
                if (!reading) continue;
                if (chosen[i] < 0 ||
                    CompareReadingPreference(reading, restrictedFive(i, static_cast<std::size_t>(chosen[i])),
                                             analysis_) >= 0) {
                    chosen[i] = static_cast<long>(j);
                }
            }
        }
        SpanCell& cell = analysis_.Cell(s, e);
        for (std::size_t k = cell.count; k-- > 0;) {
            const FinePOS_EX& reading = ReadingOf(cell.derivations[k]);
            // The fixed span keeps the restricted reading and those of the same part-of-speech
            // group, so the grammar still has alternatives of that kind.
            if (!SameReading(reading, restricted) && !IsSamePOSGroup(reading, restricted)) cell.RemoveDerivation(k);
        }
    }
}

void WordLookup::EnforcePriorityFourReadings() {
    // Longest spans come first, so a long forced span clears the shorter ones inside it before
    // their turn.
    for (std::size_t x = n_; x-- > 0;) {
        for (std::size_t e = x; e < n_; ++e) {
            SpanCell& cell = analysis_.cells[CellIndex(x, e)];
            if (cell.flags & SpanCell::kClauseIsland) continue;
            // Only the first derivation decides whether the cell qualifies, so the order of
            // readings in a cell matters here.
            if (!cell.count || PriorityClass(ReadingOf(cell.derivations[0])) != 4) continue;
            const std::size_t f = e - x;
            const std::uint16_t mask = SpanCell::kIsland | (SpanCell::kHasPriorityFour << 8);
            // A crossing span that is an island or has the priority-four flag holds this one off,
            // and the cell is left as it is.
            if (NearbyForcedSpan(f, e, mask)) continue;
            // Only nested spans are emptied; those that contain or cross this one keep their
            // readings.
            ClearRelatedSpans(f, e, false, false, true);
            cell.flags2 |= SpanCell::kForcedPriorityFour;
            for (std::size_t k = cell.count; k-- > 0;) {
                if (PriorityClass(ReadingOf(cell.derivations[k])) != 4) cell.RemoveDerivation(k);
            }
        }
    }
}

void WordLookup::CountSubjectDomains() {
    // The stretches of words that point to each domain: a phrase and a word
    // inside it are one witness, words apart are two.
    std::vector<std::pair<std::size_t, std::size_t>> stretches[kDomainCount];
    for (std::size_t x = 0; x < n_; ++x) {
        for (std::size_t e = x; e < n_; ++e) {
            const SpanCell& cell = analysis_.cells[CellIndex(x, e)];
            if (!cell.count) continue;
            std::int32_t counters[kDomainCount] = {};
            bool any = false;
            for (const Derivation& derivation : cell) {
                for (const DomainTag& tag : ReadingOf(derivation).DomainTags()) {
                    if (tag.domain < 1 || tag.domain > kDomainCount) continue;
                    std::int32_t& counter = counters[tag.domain - 1];
                    // Readings of one span compete rather than add up: tags of 3 and 5 for the
                    // same domain give 5. As the counter starts at 0, a tag of zero or less adds
                    // nothing.
                    if (counter < tag.value) counter = tag.value;
                    any = true;
                }
            }
            if (!any) continue;
            for (int d = 0; d < kDomainCount; ++d) {
                if (!counters[d]) continue;
                analysis_.domainCounts.Add(d + 1, counters[d]);
                stretches[d].emplace_back(e - x, e);
            }
        }
    }
    for (std::size_t i = 0; i < n_; ++i) {
        const WordRecord& word = analysis_.words[i];
        const bool known = word.wordFlags & (WordRecord::kUpperCaseKeyMatched | WordRecord::kLowerCaseKeyMatched);
        // Code written between backticks is computing text whatever it says.
        const bool codeSpan = word.text.size() > 2 && word.text.front() == '`' && word.text.back() == '`';
        if (codeSpan || (!known && (LooksLikeIdentifier(word.text) || LooksLikeProgramName(word.text)))) {
            analysis_.domainCounts.Add(kComputersDomain, kIdentifierEvidence);
            stretches[kComputersDomain - 1].emplace_back(i, i);
        }
    }
    for (int d = 0; d < kDomainCount; ++d) {
        auto& spans = stretches[d];
        std::sort(spans.begin(), spans.end());
        bool open = false;
        std::size_t reach = 0;
        for (const auto& [first, last] : spans) {
            // Sorted by first word, the stretches 0-2, 1-1 and 4-4 give two witnesses, since 1-1
            // lies within reach of 0-2 and 4 is past it. The open flag lets a first stretch at
            // word 0 count, which first > reach alone would refuse.
            if (!open || first > reach) {
                analysis_.domainCounts.AddWitness(d + 1);
                open = true;
                reach = last;
            } else {
                // A nested stretch may end before the one around it, so the reach must not shrink.
                reach = std::max(reach, last);
            }
        }
    }
    if (n_ > 0 && analysis_.words[n_ - 1].text == "zxjTITLE") {
        analysis_.domainCounts.TakeHeadingEvidence();
    } else {
        // Only words with an ASCII letter count towards the line's length, so numbers and
        // punctuation do not make it longer; words beginning with zxj are left out too.
        const std::size_t words = static_cast<std::size_t>(
            std::count_if(analysis_.words.begin(), analysis_.words.begin() + static_cast<std::ptrdiff_t>(n_),
                          [](const WordRecord& word) {
                              return word.text.rfind("zxj", 0) != 0 &&
                                     std::any_of(word.text.begin(), word.text.end(),
                                                 [](char c) { return IsAsciiLower(c) || IsAsciiUpper(c); });
                          }));
        // A line that opens with an article or a personal pronoun has a subject: it is
        // a sentence (The road was covered with tar), not a manual's terse line.
        const auto opening = std::find_if(
            analysis_.words.begin(), analysis_.words.begin() + static_cast<std::ptrdiff_t>(n_),
            [](const WordRecord& word) { return word.text.rfind("zxj", 0) != 0; });
        static constexpr const char* kSubjectOpenings[] = {"the", "a", "an", "i", "you", "he", "she", "we", "they"};
        const bool subject = opening != analysis_.words.begin() + static_cast<std::ptrdiff_t>(n_) &&
                             std::any_of(std::begin(kSubjectOpenings), std::end(kSubjectOpenings),
                                         [&](const char* word) { return EqualsIgnoreCase(opening->text, word); });
        if (words <= DomainCounts::kShortLineWords && !subject) analysis_.domainCounts.TakeShortLineEvidence();
    }
}

// Relies on the domain counts being filled in, as CountSubjectDomains does. A reading goes only if
// it is limited to its domains, does not fit them, and has no learned translation.
void WordLookup::DropOffDomainReadings() {
    for (SpanCell& cell : analysis_.cells) {
        for (std::size_t i = cell.count; i-- > 0;) {
            const FinePOS_EX& reading = ReadingOf(cell.derivations[i]);
            if (!reading.FinePOSDomainOnly()) continue;
            if (analysis_.domainCounts.FinePOSFitsDomains(reading.Entry(), reading)) continue;
            Dictionary_EX::LearningInterface* learning = reading.Entry().GetDictionary().GetLearningInterface(false);
            bool learned = false;
            if (learning) {
                for (ForwardIterator<Paraphrase_EX> it = reading.Paraphrases(); !it.AtEnd() && !learned; it.Next()) {
                    float weight = 0.0f;
                    // Any learned weight saves the reading, whatever its value. Without a learning
                    // interface nothing can be learned, and the reading is dropped.
                    learned = learning->GetWeight(reading, it.Current(), weight);
                }
            }
            if (!learned) cell.RemoveDerivation(i);
        }
    }
}

}  // namespace mv
