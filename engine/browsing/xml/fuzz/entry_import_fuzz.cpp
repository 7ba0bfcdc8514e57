// Any bytes as an exported-entries text (UTF-16, little-endian), read into
// entries that keep what is put on them; each entry read is exported again
// and that text read once more. A refused text ends in E_INVALIDARG, nothing
// else may escape.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/browsing/xml/dictionary_entries_exporter.h"
#include "engine/browsing/xml/dictionary_entries_importer.h"
#include "engine/browsing/xml/tests/entry_doubles.h"
#include "platform/win32/errors.h"

namespace {

class KeepingImporter : public mv::DictionaryEntriesImporter {
public:
    using DictionaryEntriesImporter::DictionaryEntriesImporter;
    void CommitEntry(const std::shared_ptr<mv::EntryObjectView>& entry) override { committed.push_back(entry.get()); }
    std::vector<mv::EntryObjectView*> committed;
};

void Import(const std::u16string& text, KeepingImporter& importer) {
    try {
        importer.LoadFromText(text);
    } catch (HRESULT result) {
        if (result != E_INVALIDARG) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    auto manager = std::make_shared<mv::testing::ManagerDouble>();
    KeepingImporter importer(manager);
    Import(text, importer);

    mv::DictionaryEntriesExporter exporter(std::make_shared<mv::testing::SchemaDouble>());
    const std::u16string again = exporter.ExportEntries(importer.committed);
    auto secondManager = std::make_shared<mv::testing::ManagerDouble>();
    KeepingImporter second(secondManager);
    Import(again, second);
    // Every entry written comes back as one entry.
    if (second.committed.size() != importer.committed.size()) __builtin_trap();
    return 0;
}
