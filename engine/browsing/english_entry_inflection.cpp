/*
 * Finds the inflected form of an English word by searching the dictionary's readings of it, and
 * falls back to spelling rules when the search gives nothing fitting. An inflection code is first
 * turned into a rule naming a word class and a grammar code letter. Base readings of that class
 * are then asked for a form showing the letter, and the form of the reading with the highest
 * weight wins.
 */
#include "engine/browsing/english_entry_inflection.h"

#include "engine/browsing/browsing_pos_names.h"
#include <optional>
#include <vector>

#include "engine/dictionary/english_word_forms.h"

namespace mv {

namespace {

// What a dictionary form must show to serve a code: its class prefix and
// the letter at a position of its first grammar code.
struct FormRule {
    // Tested against the base reading in InflectThroughDictionary; InflectedFormForCode looks only
    // at the letter and its position.
    const char* classPrefix;
    char letter;
    std::size_t position;
};

// Codes 5-8 and their repeats 10-13 and 15-18 alike; 3 the plural.
std::optional<FormRule> RuleOf(int code) {
    if (code == 3) return FormRule{"N", 'P', 0};
    if (code < 5 || code > 18) return std::nullopt;
    // The remainder folds the repeats together: 7, 12 and 17 give 3, 8 and 13, each with remainder
    // 3, the 'G' rule.
    switch ((code - 4) % 5) {
        case 1: return FormRule{"V", '2', 1};
        case 2: return FormRule{"V", 'S', 0};
        case 3: return FormRule{"V", 'G', 2};
        case 4: return FormRule{"V", 'D', 3};
        default: return std::nullopt;  // 4, 9, 14
    }
}

bool IsSameFinePOS(const FinePOS_EX& a, const FinePOS_EX& b) {
    return a.Entry().IsSameEntry(b.Entry()) && a.Id() == b.Id();
}

bool HasBlank(const std::string& text) { return text.find(' ') != std::string::npos; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string InflectedFormForCode(const FinePOS_EX& base, int code, const std::string& text) {
    const std::optional<FormRule> rule = RuleOf(code);
    if (!rule) return {};
    std::vector<std::string> candidates;
    for (ForwardIterator<FinePOS_EX> it = base.InflectedForms(); !it.AtEnd(); it.Next()) {
        GrammarCodeFields codes;
        it.Current().GrammarCodes(codes);
        const std::string_view first(codes[0]);
        // The length is checked first because a grammar code may be too short to have that
        // position.
        if (first.size() > rule->position && first[rule->position] == rule->letter) {
            candidates.push_back(it.Current().Entry().KeyText());
        }
    }
    if (candidates.empty()) return {};
    // A single candidate is taken whatever its length. Among several, the longest must be longer
    // than the text: for "hang", "hung" and "hanged" give "hanged".
    if (candidates.size() == 1) return candidates.front();
    const std::string* longest = &candidates.front();
    for (const std::string& candidate : candidates) {
        if (candidate.size() > longest->size()) longest = &candidate;
    }
    return longest->size() > text.size() ? *longest : std::string();
}

std::string InflectThroughDictionary(const std::string& text, int code, const Dictionary_EX& dictionary) {
    // Also guards the text[0] reads below.
    if (text.empty()) return text;
    const std::optional<FormRule> rule = RuleOf(code);
    if (!rule) return {};
    std::string best;
    int bestScore = -32768;
    for (ForwardIterator<Entry_EX> entries = dictionary.Lookup(text); !entries.AtEnd(); entries.Next()) {
        for (ForwardIterator<FinePOS_EX> fps = entries.Current().FinePOSes(); !fps.AtEnd(); fps.Next()) {
            const FinePOS_EX fp = fps.Current();
            // Only readings that are their own base form count, so an inflected word is not
            // inflected a second time.
            if (!IsSameFinePOS(fp.BaseForm(), fp)) continue;
            if (fp.POSCode() >= 15000 || !POSCodeName(fp).starts_with(rule->classPrefix)) continue;
            std::string form = InflectedFormForCode(fp, code, text);
            if (form.empty()) continue;
            const int score = fp.FinePOSWeight();
            // Equal weights keep the reading found first.
            if (score <= bestScore) continue;
            // A form starting with another letter is passed over, as "went" would be for "go".
            // This comes before best is updated, so a refused form does not shut out later
            // readings.
            if (Lower(form[0]) != Lower(text[0])) continue;
            if (IsUpper(form[0]) != IsUpper(text[0])) {
                // The first letter follows the text's case: "Hang" with "hung" gives "Hung". Both
                // are known to be the same letter here, so moving by 32 stays within A-Z and a-z.
                form[0] = IsUpper(text[0]) ? static_cast<char>(form[0] - 32) : Lower(form[0]);
            }
            best = std::move(form);
            bestScore = score;
        }
    }
    return best;
}

std::string InflectEnglishEntryText(const std::string& text, int code, const Dictionary_EX& dictionary) {
    const std::string candidate = InflectThroughDictionary(text, code, dictionary);
    // A form that gains or loses a blank against the text is refused, and the rules take over.
    if (!candidate.empty() && HasBlank(candidate) == HasBlank(text)) return candidate;
    return InflectByRule(text, code);
}

}  // namespace mv
