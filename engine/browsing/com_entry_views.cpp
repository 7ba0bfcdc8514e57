/*
 * Lets code that works in UTF-16 strings and C++ exceptions drive COM objects that speak BSTR,
 * VARIANT and HRESULT. Each view queries its object for interfaces once, in its constructor, and
 * keeps those pointers for its lifetime. A call then picks an interface method, usually as a
 * member pointer chosen by side and field, wraps the strings in BSTRs held for the call, and
 * throws the HRESULT if it failed. An entry's facets may be null, so its methods must be reached
 * through LookupResult, LearningData or Editable, which give out the view only when the matching
 * facet exists.
 */
#include "engine/browsing/com_entry_views.h"

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv {

namespace {

// Throws the bare HRESULT value, so a handler has to catch HRESULT and not std::exception. Success
// codes other than S_OK, such as S_FALSE, pass.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Object is deduced from both arguments and the two must agree, so a getter has to be declared in
// the very interface the pointer has, not inherited from its base.
template <class Object>
std::u16string TextOf(Object* object, HRESULT (Object::*getter)(BSTR*)) {
    Bstr text;
    Check((object->*getter)(text.ReleaseAndGetAddressOf()));
    // Copied into an owned string before text frees its BSTR at the end of the function.
    return std::u16string(BstrView(text.Get()));
}

template <class Object>
std::vector<std::u16string> TextsOf(Object* object, HRESULT (Object::*getter)(BSTR, VARIANT*),
                                    const std::u16string& argument) {
    // An input BSTR stays the caller's property in COM, so it is held here until the getter has
    // returned.
    Bstr name{std::u16string_view(argument)};
    Variant texts;
    Check((object->*getter)(name.Get(), &texts));
    return SafeArrayToWideStrings(texts);
}

// Gives null both for a null object and for one that does not answer the interface. The HRESULT is
// dropped because a missing facet is no error at this level: the schema and manager views turn
// null into a throw, while the entry view keeps it.
template <class I>
ComPtr<I> Facet(IUnknown* object) {
    ComPtr<I> facet;
    if (object) object->QueryInterface(IidOf<I>(), facet.ReleaseAndGetVoidAddressOf());
    return facet;
}

}  // namespace

// ---------------------------------------------------------------- schema

ComSchemaView::ComSchemaView(IUnknown* schema) : schema_(Facet<IDictionaryBrowsingSchema>(schema)) {
    // The methods below use schema_ without testing it, so a view without the interface must not
    // come into being.
    if (!schema_) throw HRESULT{E_NOINTERFACE};
}

std::u16string ComSchemaView::SourceLanguage() {
    return TextOf(schema_.Get(), &IDictionaryBrowsingSchema::get_SourceLanguage);
}

std::u16string ComSchemaView::TranslationLanguage() {
    return TextOf(schema_.Get(), &IDictionaryBrowsingSchema::get_TranslationLanguage);
}

std::vector<std::u16string> ComSchemaView::SourceInflectionNames(const std::u16string& partOfSpeech) {
    return TextsOf(schema_.Get(), &IDictionaryBrowsingSchema::get_SourceInflectionNames,
                                                    partOfSpeech);
}

std::vector<std::u16string> ComSchemaView::TranslationInflectionNames(const std::u16string& partOfSpeech) {
    return TextsOf(
        schema_.Get(), &IDictionaryBrowsingSchema::get_TranslationInflectionNames, partOfSpeech);
}

std::vector<std::u16string> ComSchemaView::SemanticSlotNames(const std::u16string& partOfSpeech) {
    return TextsOf(schema_.Get(), &IDictionaryBrowsingSchema::get_SemanticSlotNames,
                                                    partOfSpeech);
}

// ---------------------------------------------------------------- entries

ComEntryObjectView::ComEntryObjectView(IUnknown* entry)
    : object_(Facet<IDispatch>(entry)),
      result_(Facet<IDictionaryLookupResultEntry>(entry)),
      learning_(Facet<IDictionaryLookupResultEntry_LearningData>(entry)),
      editable_(Facet<IDictionaryLookupResultEntry_UDEntry>(entry)),
      postpositions_(Facet<IDictionaryLookupResultEntry_UDEntry_EJ>(entry)) {}

// Uses result_ untested; LookupResult gives out this interface only when that pointer is set. The
// getter starts null and the switch has no default, so a new SideField value needs a case here and
// in SetField.
std::u16string ComEntryObjectView::Field(EntrySide side, SideField field) {
    using E = IDictionaryLookupResultEntry;
    const bool source = side == EntrySide::kSource;
    HRESULT (E::*getter)(BSTR*) = nullptr;
    switch (field) {
        case SideField::kPartOfSpeech: getter = source ? &E::get_SourcePartOfSpeech : &E::get_TranslationPartOfSpeech; break;
        case SideField::kSubPartOfSpeech:
            getter = source ? &E::get_SourceSubPartOfSpeech : &E::get_TranslationSubPartOfSpeech;
            break;
        case SideField::kInflectionPattern:
            getter = source ? &E::get_SourceInflectionPattern : &E::get_TranslationInflectionPattern;
            break;
        case SideField::kGender: getter = source ? &E::get_SourceGender : &E::get_TranslationGender; break;
        case SideField::kDialect: getter = source ? &E::get_SourceDialect : &E::get_TranslationDialect; break;
    }
    return TextOf(result_.Get(), getter);
}

std::vector<std::u16string> ComEntryObjectView::Inflection(EntrySide side, const std::u16string& name) {
    using E = IDictionaryLookupResultEntry;
    // Both arms have the same member pointer type, which lets one TextsOf call serve either side.
    return TextsOf(result_.Get(),
                            side == EntrySide::kSource ? &E::get_SourceInflection : &E::get_TranslationInflection, name);
}

std::vector<std::u16string> ComEntryObjectView::SemanticSlot(const std::u16string& slot) {
    return TextsOf(result_.Get(), &IDictionaryLookupResultEntry::get_SemanticSlot, slot);
}

float ComEntryObjectView::DefaultLearningCount(const std::u16string& inflection) {
    Bstr n{std::u16string_view(inflection)};
    float count = 0.0f;
    // Relies on learning_ being set, which holds for callers that came through LearningData; the
    // two methods below rely on the same.
    Check(learning_->get_DefaultLearningCount(n.Get(), &count));
    return count;
}

float ComEntryObjectView::LearningCount(const std::u16string& inflection) {
    Bstr n{std::u16string_view(inflection)};
    float count = 0.0f;
    Check(learning_->get_LearningCount(n.Get(), &count));
    return count;
}

void ComEntryObjectView::SetLearningCount(const std::u16string& inflection, float count) {
    Bstr n{std::u16string_view(inflection)};
    Check(learning_->put_LearningCount(n.Get(), count));
}

long ComEntryObjectView::PreferredPOS() {
    // The interface writes a LONG, so the value passes through a local of that type and is
    // converted on return.
    LONG preferred = 0;
    Check(editable_->get_PreferredPOS(&preferred));
    return preferred;
}

void ComEntryObjectView::SetPreferredPOS(long value) { Check(editable_->put_PreferredPOS(value)); }

// Reads through the editable facet, unlike Field, so it also works for an entry that has no
// look-up result facet.
std::u16string ComEntryObjectView::PartOfSpeech(EntrySide side) {
    using U = IDictionaryLookupResultEntry_UDEntry;
    return TextOf(editable_.Get(), side == EntrySide::kSource ? &U::get_SourcePartOfSpeech : &U::get_TranslationPartOfSpeech);
}

// The writing counterpart of Field: the same choice by side and field, but among the setters of
// the editable facet, which Editable has to have found.
void ComEntryObjectView::SetField(EntrySide side, SideField field, const std::u16string& text) {
    using U = IDictionaryLookupResultEntry_UDEntry;
    const bool source = side == EntrySide::kSource;
    HRESULT (U::*setter)(BSTR) = nullptr;
    switch (field) {
        case SideField::kPartOfSpeech: setter = source ? &U::put_SourcePartOfSpeech : &U::put_TranslationPartOfSpeech; break;
        case SideField::kSubPartOfSpeech:
            setter = source ? &U::put_SourceSubPartOfSpeech : &U::put_TranslationSubPartOfSpeech;
            break;
        case SideField::kInflectionPattern:
            setter = source ? &U::put_SourceInflectionPattern : &U::put_TranslationInflectionPattern;
            break;
        case SideField::kGender: setter = source ? &U::put_SourceGender : &U::put_TranslationGender; break;
        case SideField::kDialect: setter = source ? &U::put_SourceDialect : &U::put_TranslationDialect; break;
    }
    Bstr value{std::u16string_view(text)};
    Check((editable_.Get()->*setter)(value.Get()));
}

void ComEntryObjectView::SetInflection(EntrySide side, const std::u16string& name, const std::u16string& text) {
    // Both BSTRs are locals, so they outlive the call whichever side is chosen.
    Bstr n{std::u16string_view(name)};
    Bstr value{std::u16string_view(text)};
    Check(side == EntrySide::kSource ? editable_->put_SourceInflection(n.Get(), value.Get())
                                     : editable_->put_TranslationInflection(n.Get(), value.Get()));
}

void ComEntryObjectView::SetSemanticSlot(const std::u16string& slot, const std::vector<std::u16string>& atoms) {
    Bstr n{std::u16string_view(slot)};
    // The array variant is a temporary that lasts until the end of this statement, and so through
    // the call.
    Check(editable_->put_SemanticSlot(n.Get(), WideStringsToBSTRArrayVariant(atoms)));
}

// ---------------------------------------------------------------- manager

ComManagerView::ComManagerView(IUnknown* manager) : manager_(Facet<IDictionaryBrowsing_UDEditing>(manager)) {
    if (!manager_) throw HRESULT{E_NOINTERFACE};
}

// The local pointer owns the reference the manager returns, and the view takes its own through its
// facets. A successful call that yields a null entry gives a view with no facets, where Schema
// would throw E_NOINTERFACE for a null object.
std::shared_ptr<EntryObjectView> ComManagerView::NewEntry() {
    ComPtr<IDispatch> entry;
    Check(manager_->NewEntry(entry.ReleaseAndGetAddressOf()));
    return std::make_shared<ComEntryObjectView>(entry.Get());
}

std::shared_ptr<BrowsingSchemaView> ComManagerView::Schema() {
    ComPtr<IDispatch> schema;
    Check(manager_->get_DictionaryBrowsingSchema(schema.ReleaseAndGetAddressOf()));
    return std::make_shared<ComSchemaView>(schema.Get());
}

}  // namespace mv
