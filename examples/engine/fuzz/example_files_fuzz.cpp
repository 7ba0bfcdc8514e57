// Random bytes as a data file and a memo file: loading, template composition,
// the queries and the lines a save would write must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "examples/engine/example_search.h"
#include "examples/engine/example_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mv::examples;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t cut = bytes.find('\f');
    std::string dataText = FromDiskText(bytes.substr(0, cut));
    std::string memoText = cut == std::string::npos ? std::string() : FromDiskText(bytes.substr(cut + 1));

    ExampleStore store;
    store.LoadDataText(dataText);
    store.ComposeTemplates();
    store.LoadMemoText(memoText);
    for (const ExampleRecord& e : store.examples()) {
        (void)FormatUserExampleLine(e);
        (void)FormatMemoLine(e);
        SearchQuery query(e.titleE, true);
        (void)query.Matches(e, kAllFields);
    }
    for (const CategoryRow& row : store.rows()) {
        (void)FormatCategoryLine(row);
        (void)store.ExamplesOf(row.tab, row.mainCategory, row.subCategory);
    }
    if (!store.rows().empty()) {
        const CategoryRow row = store.rows().front();
        store.RemoveCategory(row.tab, row.mainCategory, &row.subCategory);
    }
    return 0;
}
