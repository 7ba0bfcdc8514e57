/*
 * Turns the HRESULT calls of the user-dictionary contract into plain C++ calls that return their
 * value and throw the HRESULT when the call fails. UDEntryGroupPtr does this for one group and
 * UDFileInterfaces for the file, while two free functions read the state of an iterator. Text is
 * converted between narrow and wide form on the way. A missing file throws E_NOINTERFACE, and a
 * success that delivers no object throws E_POINTER, except in ReplaceEntry.
 */
#include "engine/dictionary/user/ud_checked_calls.h"

#include "engine/base/string_conversions.h"
#include "platform/win32/errors.h"

namespace mv {

// FAILED is true only for negative codes, so S_FALSE passes and is returned for callers that read
// it as "no". What is thrown is the bare integer, to be caught as HRESULT.
HRESULT CheckUDCall(HRESULT result) {
    if (FAILED(result)) throw result;
    return result;
}

namespace {

long GetLong(UDEntryGroup& group, HRESULT (UDEntryGroup::*getter)(long&)) {
    // The zero is what the caller gets if a getter reports success without writing.
    long value = 0;
    CheckUDCall((group.*getter)(value));
    return value;
}

std::u16string GetText(UDEntryGroup& group, HRESULT (UDEntryGroup::*getter)(std::u16string&)) {
    std::u16string text;
    CheckUDCall((group.*getter)(text));
    return text;
}

// Both helpers go through c_str(), so a text ends at its first null character.
std::string Narrow(const std::u16string& text) { return WideToNarrowString(text.c_str()); }
std::u16string Wide(const std::string& text) { return MultiByteToWideString(text.c_str()); }

}  // namespace

UDEntryGroupPtr UDEntryGroupPtr::Clone() const {
    UDEntryGroupRef copy;
    CheckUDCall(group_->Clone(copy));
    // A success code alone does not prove that there is a copy; testing here keeps a null group
    // out of the new pointer.
    if (!copy) throw E_POINTER;
    return UDEntryGroupPtr(std::move(copy));
}

bool UDEntryGroupPtr::IsEqual(const UDEntryGroupPtr& other) const {
    // S_OK means equal and S_FALSE different. A failure throws, so it cannot pass for "different".
    return CheckUDCall(group_->IsEqual(*other.group_)) == S_OK;
}

bool UDEntryGroupPtr::IsValid() const { return CheckUDCall(group_->IsValid()) == S_OK; }
long UDEntryGroupPtr::GrossPOS() const { return GetLong(*group_, &UDEntryGroup::GrossPOS); }
long UDEntryGroupPtr::InflectionCount() const { return GetLong(*group_, &UDEntryGroup::InflectionCount); }

// Getters with an index have another signature than GetText accepts, so they make the checked call
// themselves.
std::u16string UDEntryGroupPtr::SourceInflection(int index) const {
    std::u16string text;
    CheckUDCall(group_->SourceInflection(index, text));
    return text;
}

std::string UDEntryGroupPtr::SourceInflectionNarrow(int index) const { return Narrow(SourceInflection(index)); }

long UDEntryGroupPtr::LearningCount(int index) const {
    long value = 0;
    CheckUDCall(group_->LearningCount(index, value));
    return value;
}

// Const because the handle stays the same; the group it points to does change.
void UDEntryGroupPtr::SetLearningCount(int index, long value) const {
    CheckUDCall(group_->SetLearningCount(index, value));
}

long UDEntryGroupPtr::LearningFlags(int index) const {
    long value = 0;
    CheckUDCall(group_->LearningFlags(index, value));
    return value;
}

void UDEntryGroupPtr::SetLearningFlags(int index, long value) const {
    CheckUDCall(group_->SetLearningFlags(index, value));
}

std::u16string UDEntryGroupPtr::Translation() const { return GetText(*group_, &UDEntryGroup::Translation); }
std::string UDEntryGroupPtr::TranslationNarrow() const { return Narrow(Translation()); }
long UDEntryGroupPtr::VerbSubtype() const { return GetLong(*group_, &UDEntryGroup::VerbSubtype); }
long UDEntryGroupPtr::PrepositionType() const { return GetLong(*group_, &UDEntryGroup::PrepositionType); }
long UDEntryGroupPtr::AdjectiveSubtype() const { return GetLong(*group_, &UDEntryGroup::AdjectiveSubtype); }

std::string UDEntryGroupPtr::LeaderInflectionNarrow() const {
    return Narrow(GetText(*group_, &UDEntryGroup::LeaderInflection));
}

long UDEntryGroupPtr::LeaderInflectionIndex() const { return GetLong(*group_, &UDEntryGroup::LeaderInflectionIndex); }

std::string UDEntryGroupPtr::TranslationInflectionPatternNarrow() const {
    return Narrow(GetText(*group_, &UDEntryGroup::TranslationInflectionPattern));
}

std::string UDEntryGroupPtr::PostpositionNarrow(int index) const {
    std::u16string text;
    CheckUDCall(group_->Postposition(index, text));
    return Narrow(text);
}

long UDEntryGroupPtr::PreferredPOS() const { return GetLong(*group_, &UDEntryGroup::PreferredPOS); }

std::string UDEntryGroupPtr::SemanticSlotNarrow(int index) const {
    std::u16string text;
    CheckUDCall(group_->SemanticSlot(index, text));
    return Narrow(text);
}

// Gathers what the headword rules need in one plain value. Each getter may throw, and then no
// half-filled info reaches the caller. The inflection is stored as given, without a range check.
UDHeadwordInfo UDEntryGroupPtr::HeadwordInfo(int inflection) const {
    UDHeadwordInfo info;
    info.grossPOS = static_cast<std::int32_t>(GrossPOS());
    info.inflection = inflection;
    info.verbSubtype = static_cast<std::int32_t>(VerbSubtype());
    info.prepositionType = static_cast<std::int32_t>(PrepositionType());
    info.adjectiveSubtype = static_cast<std::int32_t>(AdjectiveSubtype());
    return info;
}

bool UDIteratorIsAtEnd(UDEntryIterator& iterator) {
    // The null argument asks only about the position, so no group has to be handed out.
    const HRESULT result = iterator.Current(nullptr);
    // A corrupt group still occupies its position, so this is not the end. The walk can step past
    // it, and the error appears when UDIteratorCurrent reads the group.
    if (result == S_OK || result == STG_E_DOCFILECORRUPT) return false;
    if (result == DISP_E_BADINDEX) return true;
    // Other failures throw here; a success code other than S_OK falls through and counts as the
    // end.
    CheckUDCall(result);
    return true;
}

UDEntryGroupPtr UDIteratorCurrent(UDEntryIterator& iterator) {
    UDEntryGroupRef group;
    // At the end of a walk the result is DISP_E_BADINDEX, a failure, so reading there throws.
    // Callers test UDIteratorIsAtEnd first.
    CheckUDCall(iterator.Current(&group));
    if (!group) throw E_POINTER;
    return UDEntryGroupPtr(std::move(group));
}

// ---- the file ----

namespace {

// Runs on each call and not once at construction, so an object without a file throws at its first
// use.
UDFileObject& FileOf(const UDFileObjectRef& file) {
    if (!file) throw E_NOINTERFACE;
    return *file;
}

template <class Ref>
Ref Checked(Ref ref) {
    if (!ref) throw E_POINTER;
    return ref;
}

}  // namespace

UDEntryIteratorRef UDFileInterfaces::Entries() const {
    UDEntryIteratorRef iterator;
    CheckUDCall(FileOf(file_).Entries(iterator));
    return Checked(std::move(iterator));
}

UDEntryBidirectionalIteratorRef UDFileInterfaces::AllEntries() const {
    UDEntryBidirectionalIteratorRef iterator;
    CheckUDCall(FileOf(file_).AllEntries(iterator));
    return Checked(std::move(iterator));
}

UDEntryBidirectionalIteratorRef UDFileInterfaces::EntriesFrom(const std::string& text) const {
    UDEntryBidirectionalIteratorRef iterator;
    CheckUDCall(FileOf(file_).EntriesFrom(Wide(text), iterator));
    return Checked(std::move(iterator));
}

UDEntryBidirectionalIteratorRef UDFileInterfaces::ReplaceEntry(const UDEntryGroupPtr& oldGroup,
                                                               const UDEntryGroupPtr& newGroup) const {
    UDEntryBidirectionalIteratorRef iterator;
    CheckUDCall(FileOf(file_).ReplaceEntry(*oldGroup, *newGroup, iterator));
    // Returned without the null test of the walks, so a caller that wants to use the iterator has
    // to test it first.
    return iterator;
}

bool UDFileInterfaces::IsModifiable() const {
    long value = 0;
    CheckUDCall(FileOf(file_).IsModifiable(value));
    return value != 0;
}

long UDFileInterfaces::FileSize() const {
    long value = 0;
    CheckUDCall(FileOf(file_).FileSize(value));
    return value;
}

long UDFileInterfaces::NumberOfEntries() const {
    long value = 0;
    CheckUDCall(FileOf(file_).NumberOfEntries(value));
    return value;
}

UDEntryBidirectionalIteratorRef UDFileInterfaces::InflectionsFrom(const std::string& text, bool& anyLonger) const {
    UDEntryBidirectionalIteratorRef iterator;
    // Cleared before the call, so an old true in the caller's variable cannot survive, even when
    // the call throws.
    anyLonger = false;
    CheckUDCall(FileOf(file_).InflectionsFrom(Wide(text), iterator, anyLonger));
    return Checked(std::move(iterator));
}

UDEntryIteratorRef UDFileInterfaces::InflectionsStartingWith(const std::string& text, bool& anyLonger) const {
    UDEntryIteratorRef iterator;
    anyLonger = false;
    CheckUDCall(FileOf(file_).InflectionsStartingWith(Wide(text), iterator, anyLonger));
    return Checked(std::move(iterator));
}

// A full disk, for instance, reaches the caller as a thrown STG_E_MEDIUMFULL, so code that must
// not throw has to catch it.
void UDFileInterfaces::Save() const { CheckUDCall(FileOf(file_).Save()); }

// The count comes back directly and not as an HRESULT, so there is no result to check; a missing
// file still throws.
unsigned long UDFileInterfaces::ChangeCount() const { return FileOf(file_).ChangeCount(); }

}  // namespace mv
