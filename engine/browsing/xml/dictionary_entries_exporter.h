#pragma once
// The writer of the "DictEntryExportData" document: one Entry per entry
// object, read only through the entry's and the schema's views, so that
// entries of every dictionary kind are written alike.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/browsing/xml/browsing_entry_views.h"
#include "engine/browsing/xml/xml_creator_helper.h"

namespace mv {

inline constexpr char16_t kExportRootElement[] = u"DictEntryExportData";

class DictionaryEntriesExporter : public XMLCreatorHelper {
public:
    using InflectionMap = std::map<std::u16string, std::u16string>;

    explicit DictionaryEntriesExporter(std::shared_ptr<BrowsingSchemaView> schema);

    // The whole document. Entry objects that are not look-up result entries
    // (null included) are skipped but counted for progress.
    virtual std::u16string ExportEntries(const std::vector<EntryObjectView*>& entries);
    virtual InflectionMap CollectInflections(EntryObjectView& entry, bool source);
    virtual std::u16string ExportLanguageFields(EntryObjectView& entry, bool source, unsigned level);
    virtual std::u16string ExportLanguage(EntryObjectView& entry, bool source, unsigned level);
    virtual std::u16string ExportLearningData(EntryObjectView& entry, unsigned level);
    virtual std::u16string ExportItems(const std::vector<std::u16string>& items, unsigned level);
    virtual std::u16string ExportSemantics(EntryObjectView& entry, unsigned level);
    virtual std::vector<std::u16string> SourceInflectionNames(const std::u16string& partOfSpeech);
    virtual std::vector<std::u16string> TranslationInflectionNames(const std::u16string& partOfSpeech);
    virtual std::vector<std::u16string> SemanticSlotNames(const std::u16string& partOfSpeech);
    virtual std::u16string ExportEntry(EntryObjectView& entry, unsigned level);
    virtual std::u16string ExportEntryBody(EntryObjectView& entry, unsigned level);
    virtual std::u16string ExportPreferredPOS(EntryObjectView& entry, unsigned level);
    // Elements handled so far; nothing here.
    virtual void ReportProgress(std::size_t handled);

protected:
    BrowsingSchemaView& Schema();
    // The entry's look-up facet; E_NOINTERFACE when it is gone.
    static LookupResultEntryView& LookupResultOf(EntryObjectView& entry);

private:
    std::shared_ptr<BrowsingSchemaView> schema_;
};

}  // namespace mv
