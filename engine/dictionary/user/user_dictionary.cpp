/*
 * Turns every inflection of an entry group into a read-only dictionary entry and runs the
 * dictionary that owns those entries. Making an entry reads the group's codes and text, picks a
 * template row, derives the look-up key and loads part of speech, weight and grammar codes from
 * the row's template; later calls combine these with texts read afresh from the group. The
 * dictionary makes its interfaces on request under one lock and keeps them until it closes.
 * Learning differs: it must be switched on first, and switching it off, or closing the dictionary
 * while it is on, saves the file.
 */
#include "engine/dictionary/user/user_dictionary.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/dictionary_exceptions.h"
#include "engine/dictionary/generic_entry_template.h"
#include "engine/dictionary/iterator_reps.h"
#include "engine/dictionary/japanese_conjugation.h"
#include "engine/dictionary/semantic_features.h"
#include "engine/dictionary/trailing_words.h"
#include "engine/dictionary/word_list_lookups.h"
#include "engine/dictionary/user/user_dictionary_interfaces.h"
#include "engine/dictionary/user/user_dictionary_iterators.h"
#include "engine/userdict/case_frame_rules.h"
#include "engine/userdict/japanese_inflection_rules.h"
#include "engine/userdict/semantic_labels.h"
#include "engine/userdict/ud_pos_templates.h"

namespace mv {

namespace {

constexpr int kNounPOSCode = 22;
constexpr int kInflectionPositions = 5;
// One byte of each field stays free for the terminating zero.
constexpr std::size_t kMaxGrammarCodeLength = kGrammarCodeFieldSize - 1;

// These values are compared with the code a group answers as its gross part of speech, so kNoun
// must stay 3 and kVerb 4; inserting or reordering names would misread the groups.
enum GrossPOS { kAdjective = 1, kAdverb, kNoun, kVerb, kConjunction, kPreposition, kPrepositionalPhrase };

bool BeginsWithAsciiCapital(std::string_view text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

// A lead byte that ends the text counts as one byte, so a walk by this length cannot step past the
// end.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    return IsShiftJisLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// Cut to at most max bytes without splitting a double-byte character.
std::string CutWhole(std::string text, std::size_t max) {
    // With max 3 and two double-byte characters, end reaches 2, the next step to 4 is too far, and
    // two bytes are kept rather than half a character.
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + CharacterLength(text, end);
        if (next > max) break;
        end = next;
    }
    text.resize(end);
    return text;
}

// The first character lower-cased when it is an ASCII capital, kept when it
// is an ASCII small letter, else replaced by "q".
void FixFirstCharacter(std::string& word) {
    if (word.empty()) return;
    const char first = word[0];
    if (first >= 'A' && first <= 'Z') {
        word[0] = static_cast<char>(first - 'A' + 'a');
    } else if (first < 'a' || first > 'z') {
        // Both bytes of a double-byte character are replaced, so no trail byte is left behind the
        // "q".
        word.replace(0, CharacterLength(word, 0), "q");
    }
}

std::string BlanksToUnderscores(std::string text) {
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i))
        if (text[i] == ' ') text[i] = '_';
    return text;
}

// How many semantic texts of the group the row's part of speech uses.
int SemanticTextCount(const UDPOSKey& key) {
    // Codes not listed give 0, and SemanticSlots then reads no text from the group.
    switch (key.grossPOS) {
        case kAdjective: return key.adjectiveSubtype == 1 ? 1 : key.adjectiveSubtype == 2 ? 2 : 0;
        case kNoun:
        case kPreposition: return 1;
        case kVerb:
            switch (key.verbSubtype) {
                case 1:
                case 6:
                case 8: return 2;
                case 2:
                case 3:
                case 4: return 3;
                case 5:
                case 7:
                case 9: return 1;
                default: return 0;
            }
        default: return 0;
    }
}

// The atomic lets one thread change the reporter while another closes a dictionary. Null stands
// for the default line on the standard error.
std::atomic<UDSaveFailureReporter>& SaveFailureReporter() {
    static std::atomic<UDSaveFailureReporter> reporter{nullptr};
    return reporter;
}

}  // namespace

// Inflection and preposition type play no part in the key; only the other three codes decide which
// words are dropped.
std::string MakeUDLookupHeadword(std::string_view text, const UDHeadwordInfo& info) {
    return DropTrailingWords(text, info.grossPOS, info.adjectiveSubtype, info.verbSubtype);
}

std::string AutomaticString() { return kAutomaticSemantics; }

// Answers the reporter set before, so that a caller can put it back; passing null brings back the
// default.
UDSaveFailureReporter SetUDSaveFailureReporter(UDSaveFailureReporter reporter) {
    return SaveFailureReporter().exchange(reporter);
}

void ReportUDSaveFailure(HRESULT result) {
    // The pointer is loaded once, so the reporter tested is also the one called, even if another
    // thread swaps it meanwhile.
    if (UDSaveFailureReporter reporter = SaveFailureReporter().load()) {
        // A reporter must not throw: the closing dictionary calls it from its destructor, and an
        // exception leaving a destructor ends the program.
        reporter(result);
        return;
    }
    std::fprintf(stderr, "The user dictionary could not be saved (0x%08X).\n", static_cast<unsigned>(result));
}

// ---- the dictionary ----

DictionaryRep_EX_50UserDict::DictionaryRep_EX_50UserDict(UDFileObjectRef file, bool modifiable)
    : modifiable_(modifiable), files_(std::move(file)) {}

DictionaryRep_EX_50UserDict::~DictionaryRep_EX_50UserDict() {
    browsing_.reset();
    miscInfo_.reset();
    lowerCaseWords_.reset();
    canUseUpPeriod_.reset();
    singleWordsWithPeriods_.reset();
    // Changes are saved here only if learning is still on; SetLearning does its own save when it
    // switches learning off.
    if (learning_) {
        learning_.reset();
        // A destructor cannot hand the failure to anyone: it is reported and
        // the dictionary closes all the same.
        try {
            files_.Save();
        } catch (HRESULT result) {
            ReportUDSaveFailure(result);
        } catch (...) {
            ReportUDSaveFailure(E_FAIL);
        }
    }
    inOrder_.reset();
}

// Because this never returns, the overrides below that should answer a value can end without a
// return statement.
void DictionaryRep_EX_50UserDict::ThrowNotSupported() {
    throw NotSupportedOnDictionary<Dictionary_EX>(Dictionary_EX(this));
}

void DictionaryRep_EX_50UserDict::SetSubjectDomains(const DomainSet&) { ThrowNotSupported(); }
BidirectionalIterator<Entry_EX> DictionaryRep_EX_50UserDict::IteratorAtEntry(const Entry_EX&) { ThrowNotSupported(); }
Entry_EX DictionaryRep_EX_50UserDict::AddEntry(const std::string&) { ThrowNotSupported(); }
void DictionaryRep_EX_50UserDict::RemoveEntry(const Entry_EX&) { ThrowNotSupported(); }

// Switching on twice keeps the existing interface with its state, and switching off when already
// off does not touch the file.
void DictionaryRep_EX_50UserDict::SetLearning(bool on) {
    std::lock_guard guard(interfaceLock_);
    if (on) {
        if (!learning_) learning_ = std::make_unique<UDStatisticsInterface>(files_);
        return;
    }
    if (!learning_) return;
    // The reset comes before the save so that learning is off even when Save throws. It also
    // destroys the object, so a learning pointer fetched earlier through GetInterfaceByName must
    // no longer be used.
    learning_.reset();
    files_.Save();
}

// The dictionary owns what it answers: callers get a plain pointer and must not delete it. Except
// for learning, an interface is made at the first request and the same object is answered
// afterwards; an unknown name gives null.
DictionaryInterface_* DictionaryRep_EX_50UserDict::GetInterfaceByName(const std::string& name) {
    std::lock_guard guard(interfaceLock_);
    // Learning is never made here, so null tells the caller that it is switched off.
    if (name == interface_names::kLearning) return learning_.get();
    if (name == interface_names::kLowerCaseWords) {
        if (!lowerCaseWords_) lowerCaseWords_ = std::make_unique<LowerCaseWordsInterface_Lookup>(this);
        return lowerCaseWords_.get();
    }
    if (name == interface_names::kCanUseUpPeriod) {
        if (!canUseUpPeriod_) canUseUpPeriod_ = std::make_unique<CanUseUpPeriodInterface_Lookup>(this);
        return canUseUpPeriod_.get();
    }
    if (name == interface_names::kSingleWordsWithPeriods) {
        if (!singleWordsWithPeriods_)
            singleWordsWithPeriods_ = std::make_unique<SingleWordsWithPeriodsInterface_Lookup>(this);
        return singleWordsWithPeriods_.get();
    }
    if (name == interface_names::kInOrderIterator) {
        if (!inOrder_) inOrder_ = std::make_unique<Dict_UD50_InOrderDictionaryIteratorInterface>(this, files_);
        return inOrder_.get();
    }
    if (name == interface_names::kUDBrowsingAndEditing) {
        if (!browsing_) browsing_ = std::make_unique<Dict_EX50_UDBrowsingAndEditingInterface>(this, files_);
        return browsing_.get();
    }
    if (name == interface_names::kMiscellaneousInfo) {
        if (!miscInfo_) miscInfo_ = std::make_unique<Dictionary_EX_UD_MiscDictInfoIface>(files_);
        return miscInfo_.get();
    }
    return nullptr;
}

Dictionary_EX OpenUserDictionary(UDFileObjectRef file, bool modifiable) {
    return Dictionary_EX(new DictionaryRep_EX_50UserDict(std::move(file), modifiable));
}

void SetUserDictionaryLearning(const Dictionary_EX& dictionary, bool on) {
    dynamic_cast<DictionaryRep_EX_50UserDict&>(*dictionary.Get()).SetLearning(on);
}

// ---- entries ----

EntryRep_EX_50UserDict::EntryRep_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files,
                                               UDEntryGroupPtr group, int inflection)
    : dictionary_(dictionary), files_(std::move(files)), group_(std::move(group)), inflection_(inflection) {
    const UDHeadwordInfo info = group_.HeadwordInfo(inflection);
    const std::string text = group_.SourceInflectionNarrow(inflection);
    const UDPOSKey key{info.grossPOS, inflection, info.verbSubtype, info.prepositionType, info.adjectiveSubtype};
    // Position 2 is tested whichever inflection this entry stands for, because its presence helps
    // to choose the row.
    const bool pastParticiple = !group_.SourceInflection(2).empty();
    row_ = FindUDPOSTemplateRow(key, pastParticiple, BeginsWithAsciiCapital(text));
    // A part of speech without a row (only groups failing the entry check)
    // takes the row of its inflection number.
    if (row_ == kNoUDPOSTemplateRow) row_ = inflection;
    // The key is cut only after the row has been chosen from the uncut text, and GrammarCodes
    // later reads the uncut text from the group again.
    key_ = MakeUDLookupHeadword(text, info);
    // The grammar codes kept here may still hold "#" placeholders, which GrammarCodes fills in at
    // each call.
    LookUpGenericEntryTemplate(&posCode_, &templateCodes_, nullptr, &weight_, TemplateName());
}

const char* EntryRep_EX_50UserDict::TemplateName() const { return kUDPOSTemplateRows[row_].templateName; }

Entry_EX MakeUDEntry(DictionaryRep_EX_50UserDict* dictionary, const UDFileInterfaces& files,
                     const UDEntryGroupPtr& group, int inflection) {
    return Entry_EX(new EntryRep_EX_50UserDict(dictionary, files, group, inflection));
}

// A new entry shares this entry's group object, so a learning value set on the group through one
// entry is seen by the other. Its key and row are worked out anew.
FinePOS_EX EntryRep_EX_50UserDict::EntryForInflection(int n) {
    if (n == inflection_) return FinePOS_EX(this, 0);
    return FinePOS_EX(new EntryRep_EX_50UserDict(dictionary_, files_, group_, n), 0);
}

Dictionary_EX EntryRep_EX_50UserDict::GetDictionary() { return Dictionary_EX(dictionary_); }

// The rest of the buffer is filled with zeros: "give" with size 6 ends in two of them. With size 4
// only the letters fit and no zero follows, so the length comes from KeyLength.
void EntryRep_EX_50UserDict::CopyKey(char* buffer, int size) {
    if (size <= 0) return;
    std::strncpy(buffer, key_.c_str(), static_cast<std::size_t>(size));
}

// The inflection is not compared: two inflections of one group are the same entry, while equal
// groups in different dictionaries are not.
bool EntryRep_EX_50UserDict::IsSameEntry(EntryRep_LangPair_* other) {
    if (other == this) return true;
    auto* same = dynamic_cast<EntryRep_EX_50UserDict*>(other);
    if (same == nullptr || same->dictionary_ != dictionary_) return false;
    return group_.IsEqual(same->group_);
}

ForwardIterator<FinePOS_EX> EntryRep_EX_50UserDict::FinePOSes() {
    return ForwardIterator<FinePOS_EX>(new SingleEltForwardIteratorRep_<FinePOS_EX>(FinePOS_EX(this, 0)));
}

// The leader is the first inflection with a text, or position 0 when all are empty; an entry that
// is itself the leader answers its own reading.
FinePOS_EX EntryRep_EX_50UserDict::BaseForm(FinePOSId) {
    return EntryForInflection(static_cast<int>(group_.LeaderInflectionIndex()));
}

ForwardIterator<FinePOS_EX> EntryRep_EX_50UserDict::InflectedForms(FinePOSId) {
    std::vector<FinePOS_EX> forms;
    // All five positions are tried and empty ones skipped, so the forms come in position order and
    // include this entry's own when it has a text.
    for (int i = 0; i < kInflectionPositions; ++i)
        if (!group_.SourceInflection(i).empty()) forms.push_back(EntryForInflection(i));
    return ForwardIterator<FinePOS_EX>(new VectorByValueForwardIteratorRep_<FinePOS_EX>(std::move(forms)));
}

int EntryRep_EX_50UserDict::Priority(FinePOSId) {
    switch (group_.PreferredPOS()) {
        case 1: return 2;
        case 2: return 5;
        default: return 0;
    }
}

// Copies the template's codes and replaces each "#" by a word of the entry. Verbs and adjectives
// give one word per placeholder; other parts of speech put the whole text in each, so a noun "Ice
// cream" becomes "ice_cream".
void EntryRep_EX_50UserDict::GrammarCodes(GrammarCodeFields& out, FinePOSId) {
    std::memcpy(out, templateCodes_, sizeof(GrammarCodeFields));
    int k = 0;
    // The walk runs backwards because words are counted from the end: the last placeholder asks
    // for word 0, the one before it for word 1.
    for (int i = kGrammarCodeCount - 1; i >= 0; --i) {
        if (std::strcmp(out[i], "#") != 0) continue;
        const std::string text = group_.SourceInflectionNarrow(inflection_);
        const long grossPOS = group_.GrossPOS();
        std::string word = (grossPOS == kVerb || grossPOS == kAdjective) ? NthWordFromEnd(text, k)
                                                                         : BlanksToUnderscores(text);
        // The first character is fixed before the cut, since a double-byte one shrinks to "q" and
        // leaves room for one more byte.
        FixFirstCharacter(word);
        SetGrammarCodeString(out, i, CutWhole(std::move(word), kMaxGrammarCodeLength).c_str());
        ++k;
    }
}

ForwardIterator<Paraphrase_EX> EntryRep_EX_50UserDict::Paraphrases(FinePOSId) {
    return ForwardIterator<Paraphrase_EX>(new SingleEltForwardIteratorRep_<Paraphrase_EX>(Paraphrase_EX(this, 0)));
}

FinePOS_EX EntryRep_EX_50UserDict::FinePOSOfParaphrase(ParaphraseId) { return FinePOS_EX(this, 0); }

std::string EntryRep_EX_50UserDict::Translation(ParaphraseId) { return group_.TranslationNarrow(); }

int EntryRep_EX_50UserDict::MatchTranslation(std::string& stored, int& conjugationClass) {
    const int kind = kUDPOSTemplateRows[row_].japaneseWordKind;
    return MatchJapaneseInflectionForm(stored, conjugationClass, kind, group_.TranslationNarrow(),
                                       group_.TranslationInflectionPatternNarrow());
}

std::string EntryRep_EX_50UserDict::StoredTranslation(ParaphraseId) {
    std::string stored;
    int conjugationClass = 0;
    // Any result but 0 means that no inflected form matched, and the translation as entered is
    // used instead.
    if (MatchTranslation(stored, conjugationClass) != 0) return group_.TranslationNarrow();
    return stored;
}

// Generation reads the class of a translation as a Japanese category: the
// matched conjugation class becomes the category of the same name.
int EntryRep_EX_50UserDict::ConjugationClass(ParaphraseId) {
    std::string stored;
    int conjugationClass = 0;
    if (MatchTranslation(stored, conjugationClass) != 0) return 0;
    return JapaneseConjugationClassToCategory(conjugationClass);
}

// Slots are first filled with defaults, empty ones unless the entry is a noun, and then the user's
// labels are parsed into the leading slots. A row keyed as a noun has one text, so slots 1 and 2
// keep their defaults.
void EntryRep_EX_50UserDict::SemanticSlots(SemanticSlot (&out)[3], ParaphraseId) {
    const bool noun = posCode_ == kNounPOSCode;
    if (noun) {
        const SemanticSlot* defaults =
            BeginsWithAsciiCapital(group_.LeaderInflectionNarrow()) ? ProperNounSemanticSlots() : NounSemanticSlots();
        for (int i = 0; i < 3; ++i) out[i] = defaults[i];
    } else {
        for (SemanticSlot& slot : out) slot = SemanticSlot{};
    }
    const int count = SemanticTextCount(kUDPOSTemplateRows[row_].key);
    const std::string automatic = AutomaticString();
    for (int i = 0; i < count; ++i) {
        const std::string text = group_.SemanticSlotNarrow(i);
        // A field left on automatic is not parsed, which leaves the default slot standing.
        if (text != automatic) UserSemantics::ParseLabels(out[i], text, noun);
    }
}

const DomainSet* EntryRep_EX_50UserDict::ParaphraseDomainsPointer(ParaphraseId) {
    // The set is static because callers get a pointer, which has to outlive this call.
    static const DomainSet empty;
    return &empty;
}

std::string EntryRep_EX_50UserDict::CaseFrameRules(ParaphraseId) {
    std::vector<std::string> postpositions;
    for (int i = 0; i < 2; ++i) {
        std::string postposition = group_.PostpositionNarrow(i);
        // Reading stops at the first empty postposition, so a second one counts only when the
        // first is filled.
        if (postposition.empty()) break;
        postpositions.push_back(std::move(postposition));
    }
    const UDHeadwordInfo info = group_.HeadwordInfo(inflection_);
    // The key is built from the group's own codes, not from the row, so an entry that took a
    // fallback row still asks for the rule of its real part of speech.
    const UDPOSKey key{info.grossPOS, inflection_, info.verbSubtype, info.prepositionType, info.adjectiveSubtype};
    return UDCaseFrameRuleFor(key, postpositions);
}

}  // namespace mv
