#pragma once
// Re-expresses the engine's dictionary numbers as the numbers a client
// knows: a dictionary's 0-based position in the preferences' dictionary
// list, or kNotInList. A number is mapped through the dictionary's mangled
// name, which must equal the list's entry byte for byte.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "platform/com/unknown.h"

namespace mv {

class UserDictionaryServices;

class DictionaryList {
public:
    static constexpr std::uint32_t kNotInList = 99999;

    // The loaded dictionaries' mangled names and engine numbers (parallel
    // lists, not owned; they must outlive this list) and the preferences'
    // dictionary list in its order.
    DictionaryList(const std::vector<std::string>& mangledNames, const std::vector<std::uint32_t>& numbers,
                   std::vector<std::string> preferencesList);
    // The same, with the preferences' list read from the preferences object.
    DictionaryList(const std::vector<std::string>& mangledNames, const std::vector<std::uint32_t>& numbers,
                   UserDictionaryServices& services, IUnknown* preferences);

    std::uint32_t MapDictionaryNumber(std::uint32_t engineNumber) const;
    // A copy carrying the client's number; the given correspondence keeps the engine's.
    DictSourceInfo MapDictSourceInfo(const DictSourceInfo& info) const;
    std::vector<DictSourceInfo> MapDictSourceInfos(const std::vector<DictSourceInfo>& infos) const;

private:
    const std::vector<std::string>& mangledNames_;
    const std::vector<std::uint32_t>& numbers_;
    // The preferences' entries as stored; an entry's value is its position.
    std::vector<std::string> tableNames_;
    std::vector<std::uint32_t> tableValues_;
};

}  // namespace mv
