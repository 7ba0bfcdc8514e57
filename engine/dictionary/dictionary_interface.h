#pragma once
// Optional features of a dictionary, asked for by name (GetInterfaceByName)
// and owned by the dictionary that answers. A caller never deletes one and
// stops using it once the last handle of that dictionary is gone.

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

class DictionaryInterface_ {
public:
    virtual ~DictionaryInterface_() = default;
};

// A base without virtual operations, shared by the learning interfaces.
class NewDictLearningInterfaceHelper {};

// One learning weight per pair of a reading and one of its translations.
template <class FinePOS, class Paraphrase>
class DictionaryLearningInterface_ : public NewDictLearningInterfaceHelper, public virtual DictionaryInterface_ {
public:
    virtual void ResetAllWeights() = 0;
    // False, leaving weight untouched, when no weight is recorded for the pair.
    virtual bool GetWeight(FinePOS finePOS, Paraphrase paraphrase, float& weight) = 0;
    virtual void ResetWeight(FinePOS finePOS, Paraphrase paraphrase) = 0;
    virtual void SetWeight(FinePOS finePOS, Paraphrase paraphrase, float weight) = 0;
    // Whether weights can be recorded now.
    virtual bool HasStatsFile() = 0;
    // Attaches the weights file of that path; null detaches.
    virtual void SetStatsFile(const char* path) = 0;

    // The user switched this translation off (a recorded weight of exactly -1).
    bool IsDisabled(FinePOS finePOS, Paraphrase paraphrase) {
        float weight = 0.0f;
        return GetWeight(finePOS, paraphrase, weight) && weight == -1.0f;
    }
};

// Three figures of a dictionary file.
class MiscelaneousDictionaryInfoInterface_ : public virtual DictionaryInterface_ {
public:
    virtual int NumberOfEntries() = 0;
    virtual int FileSize() = 0;
    virtual bool IsModifiable() = 0;
};

// An idiom around a punctuation mark: its text and a value (the offset of the
// mark inside the text).
struct IdiomRecord {
    std::string text;
    std::int32_t value = 0;
};

inline constexpr int kIdiomKindCount = 8;

class AlmightyIdiomInterface_ : public virtual DictionaryInterface_ {
public:
    // The idioms of a punctuation kind (0-7), or null.
    virtual const std::vector<IdiomRecord>* IdiomsOfKind(int kind) = 0;

    // The kind of the text's first character, or -1 when it is no idiom mark.
    static int PunctuationKind(char16_t first);

    // The idioms of the kind of the text's first character; null, without
    // asking the dictionary, for any other character.
    const std::vector<IdiomRecord>* IdiomsForPunctuation(const char16_t* text);
};

// Word lists: each answers whether a narrow word is on the list.
class GrammaticalFormWordsInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class CannotBeginSentInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class CannotEndSentInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class CannotBeginAndEndSentInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class CanUseUpPeriodInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class SingleWordsWithPeriodsInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};
class LowerCaseWordsInterface_ : public virtual DictionaryInterface_ {
public:
    virtual bool Contains(const char* word) = 0;
};

// The names the interfaces are asked for by (compared exactly).
namespace interface_names {
inline constexpr const char* kLearning = "DictionaryLearningInterface";
inline constexpr const char* kMiscellaneousInfo = "MiscelaneousDictionaryInfoInterface";
inline constexpr const char* kInOrderIterator = "InOrderDictionaryIteratorInterface";
inline constexpr const char* kUDBrowsingAndEditing = "UDBrowsingAndEditingInterface";
inline constexpr const char* kAlmightyIdiom = "AlmightyIdiomInterface_";
inline constexpr const char* kGrammaticalFormWords = "GrammaticalFormWordsInterface_";
inline constexpr const char* kCannotBeginSent = "CannotBeginSentInterface_";
inline constexpr const char* kCannotEndSent = "CannotEndSentInterface_";
inline constexpr const char* kCannotBeginAndEndSent = "CannotBeginAndEndSentInterface_";
inline constexpr const char* kCanUseUpPeriod = "CanUseUpPeriodInterface_";
inline constexpr const char* kSingleWordsWithPeriods = "SingleWordsWithPeriodsInterface_";
inline constexpr const char* kLowerCaseWords = "LowerCaseWordsInterface_";
}  // namespace interface_names

}  // namespace mv
