#pragma once
// What the entry export writer and the import reader see of the browsing
// schema and of dictionary entry objects: the calls of their COM interfaces,
// each failure thrown as its HRESULT. The browsing manager supplies views over
// its COM objects; nothing here holds a dictionary.

#include <memory>
#include <string>
#include <vector>

namespace mv {

// IDictionaryBrowsingSchema.
class BrowsingSchemaView {
public:
    virtual ~BrowsingSchemaView() = default;
    virtual std::u16string SourceLanguage() = 0;
    virtual std::u16string TranslationLanguage() = 0;
    virtual std::vector<std::u16string> SourceInflectionNames(const std::u16string& partOfSpeech) = 0;
    virtual std::vector<std::u16string> TranslationInflectionNames(const std::u16string& partOfSpeech) = 0;
    virtual std::vector<std::u16string> SemanticSlotNames(const std::u16string& partOfSpeech) = 0;
};

enum class EntrySide { kSource, kTranslation };
enum class SideField { kPartOfSpeech, kSubPartOfSpeech, kInflectionPattern, kGender, kDialect };

// IDictionaryLookupResultEntry: "Unknown" for a field the entry does not have.
class LookupResultEntryView {
public:
    virtual ~LookupResultEntryView() = default;
    virtual std::u16string Field(EntrySide side, SideField field) = 0;
    virtual std::vector<std::u16string> Inflection(EntrySide side, const std::u16string& name) = 0;
    virtual std::vector<std::u16string> SemanticSlot(const std::u16string& slot) = 0;
};

// IDictionaryLookupResultEntry_LearningData.
class LearningDataView {
public:
    virtual ~LearningDataView() = default;
    virtual float DefaultLearningCount(const std::u16string& inflection) = 0;
    virtual float LearningCount(const std::u16string& inflection) = 0;
    virtual void SetLearningCount(const std::u16string& inflection, float count) = 0;
};

// IDictionaryLookupResultEntry_UDEntry: a user-dictionary entry's editing.
class EditableEntryView {
public:
    virtual ~EditableEntryView() = default;
    virtual long PreferredPOS() = 0;
    virtual void SetPreferredPOS(long value) = 0;
    // What was last put (parts of speech only are read back).
    virtual std::u16string PartOfSpeech(EntrySide side) = 0;
    virtual void SetField(EntrySide side, SideField field, const std::u16string& text) = 0;
    virtual void SetInflection(EntrySide side, const std::u16string& name, const std::u16string& text) = 0;
    virtual void SetSemanticSlot(const std::u16string& slot, const std::vector<std::u16string>& atoms) = 0;
};

// One entry object: each facet it answers, null for one it does not.
class EntryObjectView {
public:
    virtual ~EntryObjectView() = default;
    virtual LookupResultEntryView* LookupResult() = 0;
    virtual LearningDataView* LearningData() = 0;
    virtual EditableEntryView* Editable() = 0;
};

// What the import reader asks of the browsing manager.
class BrowsingManagerView {
public:
    virtual ~BrowsingManagerView() = default;
    // IDictionaryBrowsing_UDEditing::NewEntry: a new, empty user entry.
    virtual std::shared_ptr<EntryObjectView> NewEntry() = 0;
    // IDictionaryBrowsing::DictionaryBrowsingSchema.
    virtual std::shared_ptr<BrowsingSchemaView> Schema() = 0;
};

}  // namespace mv
