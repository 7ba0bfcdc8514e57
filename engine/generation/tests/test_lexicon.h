/*
 * Fills a temporary dictionary with words that a test makes up itself. Add works down from
 * headword to part of speech to paraphrase and returns handles to the last two, while Dictionary
 * gives the test the dictionary they were added to.
 */
#pragma once
// Words with readings and translations in a temporary dictionary, for
// generation tests.

#include <string>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv::testing {

struct TestWord {
    FinePOS_EX finePOS;
    Paraphrase_EX paraphrase;
};

class TestLexicon {
public:
    explicit TestLexicon(std::uint16_t number = 100) : dictionary_(Dictionary_EX::CreateTemporaryDictionary()) {
        dictionary_->SetDictionaryNumber(number);
    }

    // posName is a name of the part-of-speech table ("N", "VT01", ...).
    TestWord Add(const std::string& headword, const std::string& posName, const std::string& translation,
                 int conjugationClass = 134, int priority = 0) {
        // The setters sit on the entry and pick their target by id, so the part of speech and the
        // paraphrase must each exist before their values can be set.
        FinePOS_EX fp = dictionary_->AddEntry(headword).AddFinePOS();
        fp.EntryRep()->SetPOSCode(fp.Id(), POSCodeOfName(posName));
        fp.EntryRep()->SetPriority(fp.Id(), priority);
        Paraphrase_EX pp = fp.AddParaphrase();
        pp.EntryRep()->SetStoredTranslation(pp.Id(), translation);
        pp.EntryRep()->SetConjugationClass(pp.Id(), conjugationClass);
        return TestWord{fp, pp};
    }

    const Dictionary_EX& Dictionary() const { return dictionary_; }

private:
    Dictionary_EX dictionary_;
};

inline int Code(const char* posName) { return POSCodeOfName(posName); }

}  // namespace mv::testing
