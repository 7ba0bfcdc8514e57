/*
 * Sorts punctuation into mark kinds and lets the lexicons of several dictionaries answer as one.
 * The yes-or-no queries go through First, which asks the members in list order and stops at the
 * first one that has an answer. The idiom lookup walks the same list itself, with a null pointer
 * standing for no answer. Member order is therefore the order of precedence, and the answers of
 * different members are not merged.
 */
#include "engine/pipeline/english/sentence_end_lexicon.h"

namespace mv {

int PunctuationMarkKind(char16_t first) {
    switch (first) {
    case u'.':
        return 0;
    case u'?':
        return 1;
    case u'!':
        return 2;
    case u'-':
    case 0x2022:
    case 0x2023:
        return 3;
    case u'"':
    case 0x201C:
    case 0x201D:
        return 4;
    case u'\'':
    case 0x02BC:
    case 0x2018:
    case 0x2019:
        return 5;
    case u')':
        return 6;
    case u']':
        return 7;
    default:
        // The hyphens and dashes form a range: 0x2014 gives 3, while 0x2016 lies just outside it
        // and gives -1.
        return first >= 0x2010 && first <= 0x2015 ? 3 : -1;
    }
}

template <class Query>
std::optional<bool> CompositeSentenceEndLexicon::First(Query query) const {
    for (const auto& member : members_) {
        if (member) {
            // Tests whether there is an answer, not what it is: a member that says false ends the
            // search, and only nullopt moves on to the next. Members answering nullopt, false and
            // true give false.
            if (std::optional<bool> answer = query(*member)) {
                return answer;
            }
        }
    }
    return std::nullopt;
}

std::optional<bool> CompositeSentenceEndLexicon::CannotBeginSent(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.CannotBeginSent(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::CannotEndSent(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.CannotEndSent(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::CannotBeginAndEndSent(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.CannotBeginAndEndSent(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::CanUseUpPeriod(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.CanUseUpPeriod(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::SingleWordWithPeriods(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.SingleWordWithPeriods(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::LowerCaseWord(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.LowerCaseWord(narrow); });
}

std::optional<bool> CompositeSentenceEndLexicon::CommonWord(const std::string& narrow) const {
    return First([&](const SentenceEndLexicon& l) { return l.CommonWord(narrow); });
}

const PunctuationIdiomList* CompositeSentenceEndLexicon::IdiomsForPunctuation(std::u16string_view text) const {
    for (const auto& member : members_) {
        if (member) {
            // A list that is present but empty is not null, so it hides the lists of later
            // members.
            if (const PunctuationIdiomList* idioms = member->IdiomsForPunctuation(text)) {
                return idioms;
            }
        }
    }
    return nullptr;
}

}  // namespace mv
