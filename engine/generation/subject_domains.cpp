/*
 * Looks up subject domains both ways: a number indexes the name table directly, and a name goes
 * through a map built from that table on first use.
 */
#include "engine/generation/subject_domains.h"

#include <map>

namespace mv {
namespace domain_data {
extern const char* const kSubjectDomainNames[SubjectDomainNames::kCount];
}  // namespace domain_data

namespace {

// The keys are views of the table's strings, not copies. Should a name occur twice, emplace keeps
// the first, so the lowest number wins.
const std::map<std::string_view, int>& NumberOfName() {
    static const auto map = [] {
        std::map<std::string_view, int> m;
        for (int i = 0; i < SubjectDomainNames::kCount; ++i) m.emplace(domain_data::kSubjectDomainNames[i], i);
        return m;
    }();
    return map;
}

}  // namespace

std::span<const char* const> SubjectDomainNames::Names() { return domain_data::kSubjectDomainNames; }

const char* SubjectDomainNames::Name(int domain) {
    return domain >= 0 && domain < kCount ? domain_data::kSubjectDomainNames[domain] : nullptr;
}

int SubjectDomainNames::Number(std::string_view name) {
    const auto& map = NumberOfName();
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

}  // namespace mv
