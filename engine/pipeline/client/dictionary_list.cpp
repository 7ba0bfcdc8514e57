/*
 * Maps an engine number to a client number in two linear searches: the number's index gives the
 * mangled name, and the name's position in the preferences list gives the result. A miss in either
 * search yields kNotInList. Correspondences are mapped as copies, so the input lists keep the
 * engine's numbers.
 */
#include "engine/pipeline/client/dictionary_list.h"

#include <algorithm>

#include "engine/base/user_dictionary_services.h"

namespace mv {

DictionaryList::DictionaryList(const std::vector<std::string>& mangledNames, const std::vector<std::uint32_t>& numbers,
                               std::vector<std::string> preferencesList)
    : mangledNames_(mangledNames), numbers_(numbers), tableNames_(std::move(preferencesList)) {
    // Built from the member, since the parameter has been moved from by now.
    tableValues_.reserve(tableNames_.size());
    for (std::size_t i = 0; i < tableNames_.size(); ++i) tableValues_.push_back(static_cast<std::uint32_t>(i));
}

// Reads the preferences once, here; lookups do not consult them again.
DictionaryList::DictionaryList(const std::vector<std::string>& mangledNames, const std::vector<std::uint32_t>& numbers,
                               UserDictionaryServices& services, IUnknown* preferences)
    : DictionaryList(mangledNames, numbers, services.GetDictionaryListFromPreferences(preferences)) {}

std::uint32_t DictionaryList::MapDictionaryNumber(std::uint32_t engineNumber) const {
    // If the lists differ in length only the common part is searched: with 2 names and 3 numbers
    // the third number is never found, so the index into mangledNames_ stays in range.
    const std::size_t known = std::min(mangledNames_.size(), numbers_.size());
    const auto end = numbers_.begin() + static_cast<std::ptrdiff_t>(known);
    // With numbers {4, 7}, names {a, b} and the list {b, c}, 7 leads to b and gives 0, while 4
    // leads to a and gives kNotInList. The first of equal numbers wins.
    const auto number = std::find(numbers_.begin(), end, engineNumber);
    if (number == end) return kNotInList;
    const std::string& name = mangledNames_[static_cast<std::size_t>(number - numbers_.begin())];
    const auto entry = std::find(tableNames_.begin(), tableNames_.end(), name);
    if (entry == tableNames_.end()) return kNotInList;
    return tableValues_[static_cast<std::size_t>(entry - tableNames_.begin())];
}

DictSourceInfo DictionaryList::MapDictSourceInfo(const DictSourceInfo& info) const {
    DictSourceInfo mapped(info);
    // The setter separates the copy from the shared entry record before writing, so info keeps its
    // number.
    mapped.SetDictID(MapDictionaryNumber(info.DictID()));
    return mapped;
}

std::vector<DictSourceInfo> DictionaryList::MapDictSourceInfos(const std::vector<DictSourceInfo>& infos) const {
    std::vector<DictSourceInfo> mapped;
    mapped.reserve(infos.size());
    for (const DictSourceInfo& info : infos) mapped.push_back(MapDictSourceInfo(info));
    return mapped;
}

}  // namespace mv
