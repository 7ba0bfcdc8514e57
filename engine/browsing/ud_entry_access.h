#pragma once
// Typed access to user-dictionary entry groups and to entry objects in
// browsing names: BSTR results become wide strings, failing HRESULTs are
// thrown, and an empty pointer throws E_NOINTERFACE.

#include <map>
#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv {

class UDEntryGroupAccess {
public:
    explicit UDEntryGroupAccess(IUDEntryGroup* group) : group_(group) {}

    LONG GrossPOS() const;
    std::u16string SourceInflection(LONG index) const;  // 0-4
    std::u16string Translation() const;
    LONG VerbSubtype() const;
    LONG PrepositionType() const;
    LONG AdjectiveSubtype() const;
    std::u16string TranslationInflectionPattern() const;
    std::u16string Postposition(LONG index) const;  // 0-1
    LONG PreferredPOS() const;
    std::u16string SemanticSlot(LONG index) const;  // 0-2
    // The slot text in code page 932.
    std::string SemanticSlotNarrow(LONG index) const;

private:
    IUDEntryGroup* Checked() const;

    ComPtr<IUDEntryGroup> group_;
};

class UDEntryAccess {
public:
    // Asks the object for the entry interfaces; either may be missing.
    explicit UDEntryAccess(IUnknown* entry);

    bool HasEntry() const { return static_cast<bool>(entry_); }
    bool HasPostpositions() const { return static_cast<bool>(ej_); }
    IDictionaryLookupResultEntry_UDEntry* Entry() const { return entry_.Get(); }

    std::u16string SourcePartOfSpeech() const;
    std::u16string SourceSubPartOfSpeech() const;
    std::u16string TranslationPartOfSpeech() const;
    std::u16string TranslationSubPartOfSpeech() const;
    std::u16string TranslationInflectionPattern() const;
    std::u16string SourceInflection(const std::u16string& name) const;
    std::u16string TranslationInflection(const std::u16string& name) const;
    std::vector<std::u16string> SemanticSlot(const std::u16string& name) const;
    LONG PreferredPOS() const;
    std::u16string Postposition(LONG index) const;

    void PutSourcePartOfSpeech(const std::u16string& text) const;
    void PutSourceSubPartOfSpeech(const std::u16string& text) const;
    void PutTranslationPartOfSpeech(const std::u16string& text) const;
    void PutTranslationInflectionPattern(const std::u16string& text) const;
    void PutSourceInflection(const std::u16string& name, const std::u16string& text) const;
    void PutTranslationInflection(const std::u16string& name, const std::u16string& text) const;
    void PutSemanticSlot(const std::u16string& name, const std::vector<std::u16string>& atoms) const;
    void PutPreferredPOS(LONG value) const;
    void PutPostposition(LONG index, const std::u16string& text) const;

private:
    IDictionaryLookupResultEntry_UDEntry* Checked() const;
    IDictionaryLookupResultEntry_UDEntry_EJ* CheckedEJ() const;

    ComPtr<IDictionaryLookupResultEntry_UDEntry> entry_;
    ComPtr<IDictionaryLookupResultEntry_UDEntry_EJ> ej_;
};

enum class InflectionSide { kSource, kTranslation };

// Every inflection name of the entry's part of speech on that side mapped to
// the entry's text for it; a failing read maps to the empty text.
std::map<std::u16string, std::u16string> CollectInflectionTexts(const UDEntryAccess& entry, InflectionSide side);
// Every slot name of the entry's source part of speech mapped to its atoms;
// a failing read gives no atoms.
std::map<std::u16string, std::vector<std::u16string>> CollectSemanticSlots(const UDEntryAccess& entry);

}  // namespace mv
