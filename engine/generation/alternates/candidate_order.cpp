/*
 * Narrows a word's collected candidates and puts what remains in order. Dropping or merging a
 * candidate empties its translation and leaves the element in place, so indexes stay valid until
 * the sort. The index found by FindSentenceCandidate feeds BuildParticleGroups, and the resulting
 * groups steer source-form collection, particle filtering, duplicate removal and sorting. Groups
 * name candidates by index, so the steps that look candidates up through them must run before
 * SortCandidates moves the elements. Pairs are dereferenced without a null test and have to be
 * set, on emptied candidates too.
 */
#include "engine/generation/alternates/candidate_order.h"

#include <algorithm>
#include <cstring>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/grammar_categories.h"

namespace mv {

namespace {

// Compares object identity, which is a different test from the equal dictionary numbers that
// RemoveSameDictionaryDuplicates asks for.
bool SameDictionaryObject(const AlternateCandidate& a, const AlternateCandidate& b) {
    return DictionaryOfPair(*a.pair).Get() == DictionaryOfPair(*b.pair).Get();
}

std::uint16_t DictionaryNumberOf(const AlternateCandidate& candidate) {
    return DictionaryOfPair(*candidate.pair).DictionaryNumber();
}

// Equal leading bytes; an exact match counts its terminator too.
int MatchLength(const std::string& a, const std::string& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t n = 0;
    while (n < shorter && a[n] == b[n]) ++n;
    // The extra point lets an exact match beat a longer candidate: against "abc", "abc" scores 4
    // and "abcd" scores 3.
    if (n == a.size() && n == b.size()) ++n;
    return static_cast<int>(n);
}

bool IsGroupCandidate(std::size_t index, const ParticleGroups& groups) {
    return std::any_of(groups.begin(), groups.end(), [&](const ParticleGroup& g) { return g.candidate == index; });
}

bool BeginsWithCapital(std::string_view text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

// The headword agrees with the request's word: the same bytes, or (when
// they differ in more than letter case) capitalised alike.
bool KeyAgrees(const std::string& key, std::string_view sourceWord) {
    if (key == sourceWord) return true;
    // For the request "may" the headword "May" fails, as it differs in letter case alone, while
    // "might" passes because neither begins with a capital.
    return !AsciiEqualNoCase(key, sourceWord) && BeginsWithCapital(key) == BeginsWithCapital(sourceWord);
}

bool IsSecondary(const AlternateCandidate& c) {
    return ParaphraseSecondaryFlag(c.pair->paraphrase) || FinePOSSecondaryFlag(c.pair->finePOS);
}

// Which of P and R loses: -1 P, 1 R, 0 neither.
int DuplicateLoser(const AlternateWordSet& set, std::size_t p, std::size_t r, const ParticleGroups& groups,
                   int groupPOSCode, std::string_view sourceWord) {
    const AlternateCandidate& P = set.candidates[p];
    const AlternateCandidate& R = set.candidates[r];
    const bool pMember = IsGroupCandidate(p, groups);
    const bool rMember = IsGroupCandidate(r, groups);
    // Two group members differ in their particle words, so both stay. A member beats a non-member
    // outright, which keeps this step from emptying a candidate that a group points to.
    if (pMember && rMember) return 0;
    if (rMember) return -1;
    if (pMember) return 1;
    // Code 0 means there is no part of speech to prefer, which is also what the caller passes when
    // there are no groups.
    if (groupPOSCode != 0) {
        const bool pHas = P.posCode == groupPOSCode;
        const bool rHas = R.posCode == groupPOSCode;
        if (rHas && !pHas) return -1;
        if (pHas && !rHas) return 1;
    }
    // From here on each test decides just when the two candidates differ in it; otherwise the next
    // one is asked.
    const bool pAgrees = KeyAgrees(P.pair->finePOS.Entry().KeyText(), sourceWord);
    const bool rAgrees = KeyAgrees(R.pair->finePOS.Entry().KeyText(), sourceWord);
    if (pAgrees && !rAgrees) return 1;
    if (rAgrees && !pAgrees) return -1;
    const bool pSecondary = IsSecondary(P);
    const bool rSecondary = IsSecondary(R);
    if (pSecondary != rSecondary) return pSecondary ? -1 : 1;
    const std::int16_t pFine = FinePOSRankCode(P.pair->finePOS);
    const std::int16_t rFine = FinePOSRankCode(R.pair->finePOS);
    if (pFine != rFine) return pFine < rFine ? -1 : 1;
    // The lower rank code loses, and on equal codes R does. The result is not 0 here, so of two
    // non-members one is always merged away.
    return ParaphraseRankCode(P.pair->paraphrase) < ParaphraseRankCode(R.pair->paraphrase) ? -1 : 1;
}

int CompareBytes(const std::string& a, const std::string& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    // memcmp compares unsigned bytes, so bytes from 0x80 up sort after ASCII. When one text is a
    // prefix of the other the shorter comes first, "ab" before "abc".
    const int c = shorter == 0 ? 0 : std::memcmp(a.data(), b.data(), shorter);
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// 1-based position of the word in the words from index `from`; 0 when absent.
std::size_t PositionOf(const std::string& word, const std::vector<std::string>& words, std::size_t from) {
    // The 1-based result doubles as the next `from`: in {"up", "with"}, "up" gives 1, and a search
    // from index 1 starts at "with". A word already matched is thus not matched again.
    for (std::size_t i = from; i < words.size(); ++i)
        if (words[i] == word) return i + 1;
    return 0;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    // The copy supplies the terminating zero that a string_view does not guarantee and that a bare
    // character cursor needs.
    const std::string copy(text);
    const char* cursor = copy.c_str();
    for (std::string word = NextWord(cursor); !word.empty(); word = NextWord(cursor)) words.push_back(std::move(word));
    return words;
}

void MergeCandidateInto(AlternateCandidate& from, AlternateCandidate& into) {
    from.translation.clear();
    // The pair is copied, not moved, because the emptied candidate's pair is still read later, for
    // instance by CollectSourceForms. `from` and `into` must be different candidates, or the loop
    // below would grow the vector it walks.
    into.merged.push_back(*from.pair);
    for (const auto& pair : from.merged) into.merged.push_back(pair);
    from.merged.clear();
}

void MergeDuplicateCandidates(AlternateWordSet& set) {
    auto& all = set.candidates;
    for (std::size_t p = 0; p < all.size(); ++p) {
        AlternateCandidate& P = all[p];
        // A candidate with a kind but form 0 is not folded away here; it stays as a target for the
        // others.
        if (P.translation.empty() || (P.form.kind != 0 && P.form.form == 0)) continue;
        for (std::size_t q = 0; q < all.size(); ++q) {
            AlternateCandidate& Q = all[q];
            if (q == p || Q.translation.empty() || Q.translation != P.translation) continue;
            if (!SameDictionaryObject(P, Q) || Q.enabled != P.enabled || Q.sourceText != P.sourceText) continue;
            // The target needs a kind, and a P without one accepts just a target of form 0. With
            // kind and form written as a pair, (4,2) folds into (4,0), while (0,0) and (4,2) both
            // stay.
            if (Q.form.kind == 0 || (P.form.kind == 0 && Q.form.form != 0)) continue;
            MergeCandidateInto(P, Q);
            break;
        }
    }
}

std::int16_t FindSentenceCandidate(const AlternateWordSet& set, std::uint32_t srcPOS) {
    int bestLength = -1;
    std::uint32_t recorded = 0;
    bool particles = false;
    std::int16_t winner = -1;
    // The bound keeps the index within the signed 16-bit result, where -1 is reserved for no
    // candidate.
    for (std::size_t i = 0; i < set.candidates.size() && i < 0x7FFF; ++i) {
        const AlternateCandidate& c = set.candidates[i];
        if (c.translation.empty()) continue;
        const int m = MatchLength(c.translation, set.sentenceBaseForm);
        const bool sameCategory = static_cast<std::uint32_t>(POSCodeToGrammarCategory(c.posCode)) == srcPOS;
        const bool hasSource = !c.sourceText.empty();
        bool wins = false;
        // A longer match wins outright. As bestLength starts at -1, the first candidate with a
        // translation wins even when it matches no byte.
        if (m > bestLength) wins = true;
        else if (m == bestLength && recorded == 0 && sameCategory) wins = true;
        else if (m == bestLength && (recorded == 0 || !sameCategory) && !particles && hasSource) wins = true;
        if (!wins) continue;
        bestLength = m;
        recorded = sameCategory ? srcPOS : 0;
        particles = hasSource;
        winner = static_cast<std::int16_t>(i);
    }
    return winner;
}

ParticleGroups BuildParticleGroups(const AlternateWordSet& set, std::int16_t sentenceCandidate) {
    ParticleGroups groups;
    if (sentenceCandidate < 0) return groups;
    const AlternateCandidate& w = set.candidates[static_cast<std::size_t>(sentenceCandidate)];
    // A sentence candidate without source text gives one group with no words, which differs from
    // the empty list returned when there is no sentence candidate.
    if (w.sourceText.empty()) {
        groups.push_back({static_cast<std::uint16_t>(sentenceCandidate), {}});
        return groups;
    }
    auto add = [&](std::size_t index) {
        const std::string_view text = set.candidates[index].ParticleText();
        for (const auto& g : groups)
            if (set.candidates[g.candidate].ParticleText() == text) return;
        groups.push_back({static_cast<std::uint16_t>(index), SplitWords(text)});
    };
    // The sentence candidate has to be added first, since later steps take its words and part of
    // speech from groups.front(). The loop below meets it again, but its particle text is then
    // already known.
    add(static_cast<std::size_t>(sentenceCandidate));
    for (std::size_t i = 0; i < set.candidates.size() && i <= 0xFFFF; ++i) {
        const AlternateCandidate& c = set.candidates[i];
        if (c.translation.empty() || c.sourceText.empty()) continue;
        if (c.translation == w.translation && c.posCode == w.posCode) add(i);
    }
    return groups;
}

void CollectSourceForms(AlternateWordSet& set, const ParticleGroups& groups) {
    auto known = [&](const std::string& key) {
        return std::any_of(set.sourceForms.begin(), set.sourceForms.end(),
                           [&](const std::string& form) { return AsciiEqualNoCase(form, key); });
    };
    for (const auto& group : groups) {
        const std::string t = set.candidates[group.candidate].SourceTextOrKey();
        for (const auto& c : set.candidates) {
            // Emptied candidates are not skipped: a dropped or merged reading still contributes
            // its inflected forms.
            if (c.SourceTextOrKey() != t) continue;
            for (auto form = c.pair->finePOS.BaseForm().InflectedForms(); !form.AtEnd(); form.Next()) {
                std::string key = form.Current().Entry().KeyText();
                if (!known(key)) set.sourceForms.push_back(std::move(key));
            }
        }
    }
}

bool ParticleTextFits(std::string_view particleText, const ParticleGroup& group) {
    std::size_t from = 0;
    // Text without words fits any group. In a group {"up", "with"}, "with" fits but "with up" does
    // not, because after "with" the search for "up" starts past the end.
    for (const auto& word : SplitWords(particleText)) {
        const std::size_t at = PositionOf(word, group.words, from);
        if (at == 0) return false;
        from = at;
    }
    return true;
}

int FindParticleGroup(std::string_view particleText, const ParticleGroups& groups) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (ParticleTextFits(particleText, groups[i])) return static_cast<int>(i);
    return -1;
}

void FilterByParticles(AlternateWordSet& set, const ParticleGroups& groups) {
    const bool phrasalSentenceWord = !groups.empty() && !groups.front().words.empty();
    for (std::size_t i = 0; i < set.candidates.size(); ++i) {
        AlternateCandidate& c = set.candidates[i];
        if (c.sourceText.empty() || c.translation.empty()) continue;
        // When the sentence word has no particle words, each candidate that carries source text is
        // dropped; those without it are left alone.
        if (!phrasalSentenceWord) {
            c.translation.clear();
            continue;
        }
        if (!IsGroupCandidate(i, groups) && FindParticleGroup(c.ParticleText(), groups) < 0) c.translation.clear();
    }
}

void RemoveSameDictionaryDuplicates(AlternateWordSet& set, const ParticleGroups& groups, std::string_view sourceWord) {
    const int groupPOSCode = groups.empty() ? 0 : set.candidates[groups.front().candidate].posCode;
    auto& all = set.candidates;
    for (std::size_t p = 0; p < all.size(); ++p) {
        // The emptiness test on p is repeated each round because p may lose to r, after which r
        // carries p's pairs into its own turn.
        for (std::size_t r = p + 1; r < all.size() && !all[p].translation.empty(); ++r) {
            if (all[r].translation.empty() || all[r].translation != all[p].translation) continue;
            if (DictionaryNumberOf(all[r]) != DictionaryNumberOf(all[p])) continue;
            const int loser = DuplicateLoser(set, p, r, groups, groupPOSCode, sourceWord);
            if (loser > 0) {
                MergeCandidateInto(all[r], all[p]);
            } else if (loser < 0) {
                MergeCandidateInto(all[p], all[r]);
                break;
            }
        }
    }
}

int CompareParticleOrder(std::string_view a, std::string_view b, const std::vector<std::string>& groupWords) {
    const std::vector<std::string> aWords = SplitWords(a);
    const std::vector<std::string> bWords = SplitWords(b);
    std::size_t i = 0;
    std::size_t from = 0;
    while (i < aWords.size() && i < bWords.size() && aWords[i] == bWords[i]) {
        const std::size_t at = PositionOf(aWords[i], groupWords, from);
        // A shared word that the group lacks leaves the starting place as it was.
        if (at != 0) from = at;
        ++i;
    }
    // Position 0 stands for a text that has ended or a word not found, and it sorts first. In
    // {"up", "with"}, "up" against "up with" compares 0 with 2, so "up" comes first.
    const std::size_t aPosition = i < aWords.size() ? PositionOf(aWords[i], groupWords, from) : 0;
    const std::size_t bPosition = i < bWords.size() ? PositionOf(bWords[i], groupWords, from) : 0;
    if (aPosition == bPosition) return 0;
    return aPosition < bPosition ? -1 : 1;
}

int CompareCandidates(const AlternateCandidate& a, const AlternateCandidate& b, const ParticleGroups& groups) {
    // Emptied candidates go to the end and count as equal, so after sorting the live ones form an
    // unbroken run at the front.
    if (a.translation.empty() || b.translation.empty()) {
        if (a.translation.empty() && b.translation.empty()) return 0;
        return a.translation.empty() ? 1 : -1;
    }
    if (a.sourceText.empty() != b.sourceText.empty()) return a.sourceText.empty() ? 1 : -1;
    if (!a.sourceText.empty()) {
        const auto aGroup = static_cast<std::int16_t>(FindParticleGroup(a.ParticleText(), groups));
        const auto bGroup = static_cast<std::int16_t>(FindParticleGroup(b.ParticleText(), groups));
        // Groups rank by their place in the list, and text that fits none has -1 and therefore
        // precedes group 0.
        if (aGroup != bGroup) return aGroup < bGroup ? -1 : 1;
        static const std::vector<std::string> kNoWords;
        // With no words to search, all positions are 0 and the decision falls to the translation
        // bytes.
        const auto& words = aGroup >= 0 ? groups[static_cast<std::size_t>(aGroup)].words : kNoWords;
        if (const int order = CompareParticleOrder(a.ParticleText(), b.ParticleText(), words); order != 0) return order;
    }
    return CompareBytes(a.translation, b.translation);
}

// The comparison reads the groups' words but not their candidate indexes, which no longer match
// once elements move.
void SortCandidates(AlternateWordSet& set, const ParticleGroups& groups) {
    std::sort(set.candidates.begin(), set.candidates.end(),
              [&groups](const AlternateCandidate& a, const AlternateCandidate& b) {
                  return CompareCandidates(a, b, groups) < 0;
              });
}

}  // namespace mv
