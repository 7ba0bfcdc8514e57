#pragma once
// The views the entry export writer and import reader work through, over the
// browsing manager's COM objects: the schema, entry objects (look-up results
// and editable user entries) and the manager's new entries. Every failing
// call is thrown as its HRESULT.

#include <memory>

#include "engine/browsing/xml/browsing_entry_views.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv {

class ComSchemaView final : public BrowsingSchemaView {
public:
    // E_NOINTERFACE when the object is no browsing schema.
    explicit ComSchemaView(IUnknown* schema);

    std::u16string SourceLanguage() override;
    std::u16string TranslationLanguage() override;
    std::vector<std::u16string> SourceInflectionNames(const std::u16string& partOfSpeech) override;
    std::vector<std::u16string> TranslationInflectionNames(const std::u16string& partOfSpeech) override;
    std::vector<std::u16string> SemanticSlotNames(const std::u16string& partOfSpeech) override;

private:
    ComPtr<IDictionaryBrowsingSchema> schema_;
};

// One entry object with each facet it answers (null or not).
class ComEntryObjectView final : public EntryObjectView,
                                 private LookupResultEntryView,
                                 private LearningDataView,
                                 private EditableEntryView {
public:
    explicit ComEntryObjectView(IUnknown* entry);

    LookupResultEntryView* LookupResult() override { return result_ ? this : nullptr; }
    LearningDataView* LearningData() override { return learning_ ? this : nullptr; }
    EditableEntryView* Editable() override { return editable_ ? this : nullptr; }

    // The entry as it came.
    IDispatch* Object() const { return object_.Get(); }
    // Its postposition facet, null when it has none.
    IDictionaryLookupResultEntry_UDEntry_EJ* Postpositions() const { return postpositions_.Get(); }

private:
    std::u16string Field(EntrySide side, SideField field) override;
    std::vector<std::u16string> Inflection(EntrySide side, const std::u16string& name) override;
    std::vector<std::u16string> SemanticSlot(const std::u16string& slot) override;

    float DefaultLearningCount(const std::u16string& inflection) override;
    float LearningCount(const std::u16string& inflection) override;
    void SetLearningCount(const std::u16string& inflection, float count) override;

    long PreferredPOS() override;
    void SetPreferredPOS(long value) override;
    std::u16string PartOfSpeech(EntrySide side) override;
    void SetField(EntrySide side, SideField field, const std::u16string& text) override;
    void SetInflection(EntrySide side, const std::u16string& name, const std::u16string& text) override;
    void SetSemanticSlot(const std::u16string& slot, const std::vector<std::u16string>& atoms) override;

    ComPtr<IDispatch> object_;
    ComPtr<IDictionaryLookupResultEntry> result_;
    ComPtr<IDictionaryLookupResultEntry_LearningData> learning_;
    ComPtr<IDictionaryLookupResultEntry_UDEntry> editable_;
    ComPtr<IDictionaryLookupResultEntry_UDEntry_EJ> postpositions_;
};

// New editable entries and the schema of a browsing manager, as the import
// reader asks for them.
class ComManagerView final : public BrowsingManagerView {
public:
    // E_NOINTERFACE when the object is no browsing manager.
    explicit ComManagerView(IUnknown* manager);

    std::shared_ptr<EntryObjectView> NewEntry() override;
    std::shared_ptr<BrowsingSchemaView> Schema() override;

private:
    ComPtr<IDictionaryBrowsing_UDEditing> manager_;
};

}  // namespace mv
