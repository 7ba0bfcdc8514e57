// Info keys whose values have any type and any length, read into entries and
// filed into a table: strings fit the 260-byte buffer and hold no NUL, and
// every group stays ordered.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "examples/editor/component_table.h"

namespace {

const char* const kNames[] = {"Command", "Text",     "Help",        "GroupID",  "Order", "IconNo",
                              "Option",  "ShortCut", "Accelerator", "Pickwell", "Panel", "Office",
                              "IE",      "Invisible", "LongText"};

struct Stored {
    DWORD type;
    std::vector<BYTE> data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mv::examples;
    ComponentTable table;
    size_t at = 0;
    // Each entry: a count of values, then per value a name index, a type, a
    // length (two bytes) and that many bytes.
    while (at < size) {
        std::map<std::string, Stored> values;
        const unsigned count = data[at++] % 16;
        for (unsigned i = 0; i < count && at + 4 <= size; ++i) {
            const char* name = kNames[data[at] % 15];
            const DWORD type = data[at + 1] % 12;
            size_t length = data[at + 2] | (size_t{data[at + 3]} << 8);
            at += 4;
            if (length > size - at) length = size - at;
            values[name] = {type, std::vector<BYTE>(data + at, data + at + length)};
            at += length;
        }
        ComponentEntry entry = ReadComponentEntry([&](const std::string& name, DWORD& type, std::vector<BYTE>& out) {
            const auto found = values.find(name);
            if (found == values.end()) return false;
            type = found->second.type;
            out = found->second.data;
            return true;
        });
        for (const std::string* text : {&entry.Command, &entry.Text, &entry.Help, &entry.LongText}) {
            if (text->size() >= 260 || text->find('\0') != std::string::npos) std::abort();
        }
        table.Add(entry);
    }
    for (const auto& [group, entries] : table.Groups()) {
        for (size_t i = 1; i < entries.size(); ++i) {
            if (entries[i - 1].Order > entries[i].Order) std::abort();
            if (static_cast<WORD>(entries[i].GroupID) != group) std::abort();
        }
    }
    return 0;
}
