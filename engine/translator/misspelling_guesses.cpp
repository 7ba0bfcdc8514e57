/*
 * Suggests headwords one edit away from an unknown word. GuessMisspellings lower-cases the word,
 * takes the candidates from Edits in order and keeps those that IsHeadword finds, giving back a
 * leading capital. Because it stops at the limit, the order of the edits decides which guesses
 * survive.
 */
#include "engine/translator/misspelling_guesses.h"

#include <set>

#include "engine/translator/eto_j_translator.h"

namespace mv {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsHeadword(const std::u16string& word, const std::vector<Dictionary_EX>& dictionaries) {
    const std::string narrow = NarrowSentenceText(word);
    for (const Dictionary_EX& dictionary : dictionaries) {
        if (dictionary.Get() && !dictionary.Lookup(narrow).AtEnd()) return true;
    }
    return false;
}

// Edits of the lower-cased word, deletions first, then swaps, changes and
// insertions.
std::vector<std::u16string> Edits(const std::u16string& word) {
    // The list may hold repeats, which the caller drops. Three letters from a to z give 3
    // deletions, 2 swaps, 75 changes and 104 insertions, 184 candidates in all.
    std::vector<std::u16string> edits;
    for (std::size_t i = 0; i < word.size(); ++i) edits.push_back(word.substr(0, i) + word.substr(i + 1));
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        std::u16string swapped = word;
        std::swap(swapped[i], swapped[i + 1]);
        edits.push_back(swapped);
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        for (char16_t c = u'a'; c <= u'z'; ++c) {
            if (c == word[i]) continue;
            std::u16string changed = word;
            changed[i] = c;
            edits.push_back(changed);
        }
    }
    for (std::size_t i = 0; i <= word.size(); ++i) {
        for (char16_t c = u'a'; c <= u'z'; ++c) edits.push_back(word.substr(0, i) + c + word.substr(i));
    }
    return edits;
}

}  // namespace

std::vector<std::u16string> GuessMisspellings(std::u16string_view word,
                                              const std::vector<Dictionary_EX>& dictionaries) {
    std::vector<std::u16string> guesses;
    if (word.empty() || word.size() > kLongestGuessedWord) return guesses;
    std::u16string lower(word);
    for (char16_t& c : lower) c = Lower(c);
    // The first test also holds for digits and marks, which have no case here; the second rules
    // them out.
    const bool capitalised = Upper(word.front()) == word.front() && Lower(word.front()) != word.front();
    // Starting with the word itself keeps it from being suggested: swapping the two o's of "book"
    // gives "book" again.
    std::set<std::u16string> seen{lower};
    for (const std::u16string& edit : Edits(lower)) {
        if (edit.empty() || !seen.insert(edit).second) continue;
        std::u16string guess;
        // For "Pariss" the edit "paris" is looked up first and "Paris" only if that fails;
        // whichever is found, the guess reads "Paris".
        if (IsHeadword(edit, dictionaries)) {
            guess = edit;
        } else if (capitalised) {
            std::u16string capital = edit;
            capital.front() = Upper(capital.front());
            if (IsHeadword(capital, dictionaries)) guess = capital;
        }
        if (guess.empty()) continue;
        if (capitalised) guess.front() = Upper(guess.front());
        guesses.push_back(guess);
        if (guesses.size() == kMostMisspellingGuesses) break;
    }
    return guesses;
}

}  // namespace mv
