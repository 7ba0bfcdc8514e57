#pragma once
// The reader of a "DictEntryExportData" document: each Entry becomes a new
// user entry from the browsing manager, its fields set element by element,
// then handed to CommitEntry. Inflection and slot element names are matched
// against the schema's names for the part of speech the entry holds then.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/browsing/xml/browsing_entry_views.h"
#include "engine/browsing/xml/xml_reader_helper.h"

namespace mv {

class DictionaryEntriesImporter : public XMLReaderHelper {
public:
    using InflectionMap = std::map<std::u16string, std::u16string>;
    using SlotMap = std::map<std::u16string, std::vector<std::u16string>>;

    explicit DictionaryEntriesImporter(std::shared_ptr<BrowsingManagerView> manager);

    // Records the text's length and reads it. A text the parser refuses
    // throws E_INVALIDARG before any entry is made.
    bool LoadFromText(std::u16string_view text) override;
    void HandleDocumentElement(const xml::XmlNode& element) override;
    virtual void ImportAll(const xml::XmlNode& root);
    virtual void ImportEntry(const xml::XmlNode& entry);
    virtual void ImportEntryField(EntryObjectView& entry, const xml::XmlNode& child);
    virtual void ImportLanguage(EntryObjectView& entry, const xml::XmlNode& language);
    virtual void ImportLearningData(EntryObjectView& entry, const xml::XmlNode& learningData);
    virtual InflectionMap ReadInflections(bool source, const std::u16string& partOfSpeech,
                                          const xml::XmlNode& inflections);
    virtual SlotMap ReadSemanticSlots(const std::u16string& partOfSpeech, const xml::XmlNode& semantics);
    // Characters handled so far; nothing here.
    virtual void ReportProgress(std::size_t handled);
    virtual void CommitEntry(const std::shared_ptr<EntryObjectView>& entry) = 0;

protected:
    BrowsingSchemaView& Schema();
    // The entry's editing facet; E_NOINTERFACE when it has none.
    static EditableEntryView& EditableOf(EntryObjectView& entry);

private:
    std::shared_ptr<BrowsingManagerView> manager_;
    std::shared_ptr<BrowsingSchemaView> schema_;
    std::size_t textLength_ = 0;
};

}  // namespace mv
