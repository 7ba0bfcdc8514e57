/*
 * Carries calls from the small handle types to the representations that hold the data. A reading
 * or translation handle is an entry plus an id, and its methods pass that id to the entry. The
 * entry's default setters throw, so a representation that can be changed must override those it
 * supports. Optional dictionary features are fetched by name and cast to their interface, with
 * null for a feature that is absent. Idiom look-up by punctuation sorts a text by its first
 * character and asks for the list of that kind.
 */
#include "engine/dictionary/dictionary_ex.h"

#include "engine/base/key_text.h"
#include "engine/base/word_lookup.h"
#include "engine/dictionary/dictionary_exceptions.h"

namespace mv {

// ---- entry representation defaults: read-only ----

void EntryRep_EX::ThrowReadOnly() { throw NotSupportedOnReadOnlyDictionary<Dictionary_EX>(GetDictionary()); }

// ThrowReadOnly always throws, which is why the defaults that declare a result have no return
// statement.
FinePOS_EX EntryRep_EX::AddFinePOS() { ThrowReadOnly(); }
void EntryRep_EX::RemoveFinePOS(const FinePOS_EX&) { ThrowReadOnly(); }
// The id and the value are not looked at, so a bad id on a read-only entry gives the same
// exception as a good one.
void EntryRep_EX::SetBaseForm(FinePOSId, const FinePOS_EX&) { ThrowReadOnly(); }
void EntryRep_EX::SetPOSCode(FinePOSId, int) { ThrowReadOnly(); }
void EntryRep_EX::SetFinePOSFlagA(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetFinePOSFlagB(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetPriority(FinePOSId, int) { ThrowReadOnly(); }
void EntryRep_EX::SetParaphraseDomainOnly(ParaphraseId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetFinePOSDomainOnly(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetHiddenForm(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetCannotBeginSentence(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetCannotEndSentence(FinePOSId, bool) { ThrowReadOnly(); }
// The one default in this group that answers instead of throwing. A representation whose data has
// no such flag, as in format 4.0, can leave it alone and report false; setting the flag still
// throws.
bool EntryRep_EX::CannotBeginAndEndSentence(FinePOSId) { return false; }
void EntryRep_EX::SetCannotBeginAndEndSentence(FinePOSId, bool) { ThrowReadOnly(); }
void EntryRep_EX::SetParaphraseWeight(ParaphraseId, std::int16_t) { ThrowReadOnly(); }
void EntryRep_EX::SetFinePOSWeight(FinePOSId, std::int16_t) { ThrowReadOnly(); }
void EntryRep_EX::SetGrammarCodes(FinePOSId, const GrammarCodeFields&) { ThrowReadOnly(); }
void EntryRep_EX::SetDomainTags(FinePOSId, const std::vector<DomainTag>&) { ThrowReadOnly(); }
Paraphrase_EX EntryRep_EX::AddParaphrase(FinePOSId) { ThrowReadOnly(); }
void EntryRep_EX::RemoveParaphrase(const Paraphrase_EX&) { ThrowReadOnly(); }
void EntryRep_EX::SetTranslation(ParaphraseId, const std::string&) { ThrowReadOnly(); }
void EntryRep_EX::SetStoredTranslation(ParaphraseId, const std::string&) { ThrowReadOnly(); }
void EntryRep_EX::SetConjugationClass(ParaphraseId, int) { ThrowReadOnly(); }
void EntryRep_EX::SetTranslationKey(ParaphraseId, std::int32_t) { ThrowReadOnly(); }
// The parameter is a reference to an array of exactly three slots, so an array of another length
// does not compile.
void EntryRep_EX::SetSemanticSlots(ParaphraseId, const SemanticSlot (&)[3]) { ThrowReadOnly(); }
void EntryRep_EX::SetParaphraseDomains(ParaphraseId, const DomainSet&) { ThrowReadOnly(); }
void EntryRep_EX::SetCaseFrameRules(ParaphraseId, const std::string&) { ThrowReadOnly(); }
void EntryRep_EX::SetUsageCondition(ParaphraseId, int) { ThrowReadOnly(); }

const SemanticSlot* ClearedSemanticSlots() {
    // One value-initialised array serves all callers. It lasts until the program ends, so the
    // pointer may be kept, but it must not be freed, and indexes 0 to 2 are the valid ones.
    static const SemanticSlot cleared[3] = {};
    return cleared;
}

// ---- entries, readings, translations ----

Dictionary_EX Entry_EX::GetDictionary() const { return Get()->GetDictionary(); }
// The mv:: is needed: inside this class the plain name finds the member function, which takes no
// argument, and hides the free one.
std::string Entry_EX::KeyText() const { return mv::KeyText(*Get()); }
ForwardIterator<FinePOS_EX> Entry_EX::FinePOSes() const { return Get()->FinePOSes(); }
// On an entry that keeps the read-only default, this throws NotSupportedOnReadOnlyDictionary.
FinePOS_EX Entry_EX::AddFinePOS() const { return Get()->AddFinePOS(); }

// The id means something only together with entry_, so each method here sends both to the same
// place; an id must not be used with another entry.
FinePOS_EX FinePOS_EX::BaseForm() const { return entry_->BaseForm(id_); }
ForwardIterator<FinePOS_EX> FinePOS_EX::InflectedForms() const { return entry_->InflectedForms(id_); }
int FinePOS_EX::POSCode() const { return entry_->POSCode(id_); }
bool FinePOS_EX::FinePOSFlagA() const { return entry_->FinePOSFlagA(id_); }
bool FinePOS_EX::FinePOSFlagB() const { return entry_->FinePOSFlagB(id_); }
int FinePOS_EX::Priority() const { return entry_->Priority(id_); }
bool FinePOS_EX::FinePOSDomainOnly() const { return entry_->FinePOSDomainOnly(id_); }
bool FinePOS_EX::IsHiddenForm() const { return entry_->IsHiddenForm(id_); }
bool FinePOS_EX::CannotBeginSentence() const { return entry_->CannotBeginSentence(id_); }
bool FinePOS_EX::CannotEndSentence() const { return entry_->CannotEndSentence(id_); }
bool FinePOS_EX::CannotBeginAndEndSentence() const { return entry_->CannotBeginAndEndSentence(id_); }
std::int16_t FinePOS_EX::FinePOSWeight() const { return entry_->FinePOSWeight(id_); }
// The representation takes the output before the id, the reverse of its setters. SemanticSlots
// follows the same order.
void FinePOS_EX::GrammarCodes(GrammarCodeFields& out) const { entry_->GrammarCodes(out, id_); }
// Asks for the number directly, which spares the caller building the vector that DomainTags
// returns.
int FinePOS_EX::DomainTagCount() const { return entry_->DomainTagCount(id_); }
std::vector<DomainTag> FinePOS_EX::DomainTags() const { return entry_->DomainTags(id_); }
ForwardIterator<Paraphrase_EX> FinePOS_EX::Paraphrases() const { return entry_->Paraphrases(id_); }
Paraphrase_EX FinePOS_EX::AddParaphrase() const { return entry_->AddParaphrase(id_); }

// Leads back from a translation to its reading; the entry finds it from the translation's id
// alone.
FinePOS_EX Paraphrase_EX::FinePOSOfParaphrase() const { return entry_->FinePOSOfParaphrase(id_); }
std::string Paraphrase_EX::Translation() const { return entry_->Translation(id_); }
std::string Paraphrase_EX::StoredTranslation() const { return entry_->StoredTranslation(id_); }
int Paraphrase_EX::ConjugationClass() const { return entry_->ConjugationClass(id_); }
std::int32_t Paraphrase_EX::TranslationKey() const { return entry_->TranslationKey(id_); }
std::int16_t Paraphrase_EX::ParaphraseWeight() const { return entry_->ParaphraseWeight(id_); }
bool Paraphrase_EX::ParaphraseDomainOnly() const { return entry_->ParaphraseDomainOnly(id_); }
// Fills an array the caller owns, so the result does not depend on the entry staying alive.
// SemanticSlotsPointer hands on the representation's pointer instead, and how long that stays
// valid is up to the representation.
void Paraphrase_EX::SemanticSlots(SemanticSlot (&out)[3]) const { entry_->SemanticSlots(out, id_); }
const SemanticSlot* Paraphrase_EX::SemanticSlotsPointer() const { return entry_->SemanticSlotsPointer(id_); }
DomainSet Paraphrase_EX::ParaphraseDomains() const { return entry_->ParaphraseDomains(id_); }
std::string Paraphrase_EX::CaseFrameRules() const { return entry_->CaseFrameRules(id_); }
int Paraphrase_EX::UsageCondition() const { return entry_->UsageCondition(id_); }

// ---- dictionaries ----

ForwardIterator<Entry_EX> Dictionary<Entry_EX>::LookupCString(const char* text, MaybeAnyLongerCallback* callback) const {
    // Qualified with mv:: because the member of the same name would otherwise hide the shared
    // helper. The other two look-ups below do this for the same reason.
    return mv::LookupCString<Entry_EX>(*Get(), text, callback);
}

ForwardIterator<Entry_EX> Dictionary<Entry_EX>::Lookup(const std::string& text, MaybeAnyLongerCallback* callback) const {
    return mv::Lookup<Entry_EX>(*Get(), text, callback);
}

ForwardIterator<Entry_EX> Dictionary<Entry_EX>::LookupPrefix(const std::string& prefix) const {
    return mv::LookupPrefix<Entry_EX>(*Get(), prefix);
}

// Not every dictionary can be walked: a composite throws NotSupportedOnDictionary here, and also
// when asked for its number.
BidirectionalIterator<Entry_EX> Dictionary<Entry_EX>::AllEntries() const { return Get()->AllEntries(); }

std::uint16_t Dictionary<Entry_EX>::DictionaryNumber() const { return Get()->DictionaryNumber(); }

DictionaryInterface_* Dictionary<Entry_EX>::GetInterfaceByName(const std::string& name) const {
    // Null means the dictionary does not offer the feature. A composite, for example, answers only
    // for word lists and idioms.
    return Get()->GetInterfaceByName(name);
}

namespace {

template <class Interface>
Interface* InterfaceAs(const Dictionary_EX& dictionary, const char* name) {
    // A dynamic_cast of null is null, so a missing feature and an object of another type both come
    // out as null. Callers of the getters below must test the result.
    return dynamic_cast<Interface*>(dictionary.GetInterfaceByName(name));
}

}  // namespace

Dictionary_EX::LearningInterface* Dictionary_EX::GetLearningInterface(bool onlyIfAvailable) const {
    auto* learning = InterfaceAs<LearningInterface>(*this, interface_names::kLearning);
    // With onlyIfAvailable, a store for which no weights file is named counts as absent. An
    // in-memory store before SetStatsFile therefore gives null for true and the store itself for
    // false. The null test has to come first, as HasStatsFile is called on the object.
    if (learning != nullptr && onlyIfAvailable && !learning->HasStatsFile()) return nullptr;
    return learning;
}

AlmightyIdiomInterface_* Dictionary_EX::GetAlmightyIdiomInterface() const {
    // For a composite this is the interface of its first member that has one, so idioms of later
    // members are not seen through it.
    return InterfaceAs<AlmightyIdiomInterface_>(*this, interface_names::kAlmightyIdiom);
}
GrammaticalFormWordsInterface_* Dictionary_EX::GetGrammaticalFormWordsInterface() const {
    // A composite with two or more providers returns a list it owns and keeps, so the pointer must
    // not outlive the dictionary. The same goes for the other word lists below.
    return InterfaceAs<GrammaticalFormWordsInterface_>(*this, interface_names::kGrammaticalFormWords);
}
CannotBeginSentInterface_* Dictionary_EX::GetCannotBeginSentInterface() const {
    return InterfaceAs<CannotBeginSentInterface_>(*this, interface_names::kCannotBeginSent);
}
CannotEndSentInterface_* Dictionary_EX::GetCannotEndSentInterface() const {
    return InterfaceAs<CannotEndSentInterface_>(*this, interface_names::kCannotEndSent);
}
CannotBeginAndEndSentInterface_* Dictionary_EX::GetCannotBeginAndEndSentInterface() const {
    return InterfaceAs<CannotBeginAndEndSentInterface_>(*this, interface_names::kCannotBeginAndEndSent);
}
CanUseUpPeriodInterface_* Dictionary_EX::GetCanUseUpPeriodInterface() const {
    return InterfaceAs<CanUseUpPeriodInterface_>(*this, interface_names::kCanUseUpPeriod);
}
SingleWordsWithPeriodsInterface_* Dictionary_EX::GetSingleWordsWithPeriodsInterface() const {
    return InterfaceAs<SingleWordsWithPeriodsInterface_>(*this, interface_names::kSingleWordsWithPeriods);
}
LowerCaseWordsInterface_* Dictionary_EX::GetLowerCaseWordsInterface() const {
    return InterfaceAs<LowerCaseWordsInterface_>(*this, interface_names::kLowerCaseWords);
}
MiscelaneousDictionaryInfoInterface_* Dictionary_EX::GetMiscelaneousDictionaryInfoInterface() const {
    // Null for a composite, whose GetInterfaceByName has no case for this name.
    return InterfaceAs<MiscelaneousDictionaryInfoInterface_>(*this, interface_names::kMiscellaneousInfo);
}

// ---- idioms ----

int AlmightyIdiomInterface_::PunctuationKind(char16_t first) {
    // The results 0 to 7 are passed on to IdiomsOfKind, so they must keep matching the numbering
    // used there; -1 means that no list applies.
    switch (first) {
        case u'.': return 0;
        case u'?': return 1;
        case u'!': return 2;
        // The hyphen and two bullet characters share kind 3 with the dashes handled in the default
        // branch.
        case u'-':
        case 0x2022:
        case 0x2023: return 3;
        // Straight and curly double quotes, opening or closing, count as one kind, so the typing
        // style of a text makes no difference.
        case u'"':
        case 0x201C:
        case 0x201D: return 4;
        // Likewise for single quotes, together with the modifier letter apostrophe, 0x02BC.
        case u'\'':
        case 0x02BC:
        case 0x2018:
        case 0x2019: return 5;
        // Only closing brackets have a kind; an opening one falls to the default and gives -1.
        case u')': return 6;
        case u']': return 7;
        // Takes in the run of Unicode hyphens and dashes: 0x2014, the em dash, gives 3, while
        // 0x2016 lies just outside and gives -1.
        default: return (first >= 0x2010 && first <= 0x2015) ? 3 : -1;
    }
}

const std::vector<IdiomRecord>* AlmightyIdiomInterface_::IdiomsForPunctuation(const char16_t* text) {
    if (text == nullptr) return nullptr;
    // Only the first character counts, so "." and "..." lead to the same list, and the rest of the
    // text is not compared here. An empty text starts with the terminating zero, which has no
    // kind, and so gives null.
    int kind = PunctuationKind(text[0]);
    // The test keeps -1 away from IdiomsOfKind, which therefore receives only 0 to 7 from here.
    return kind < 0 ? nullptr : IdiomsOfKind(kind);
}

}  // namespace mv
