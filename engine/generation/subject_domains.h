#pragma once
// The subject-domain names, indexed by domain number ("technical" is 1,
// "email" 78), and the number of a name.

#include <span>
#include <string_view>

namespace mv {

class SubjectDomainNames {
public:
    static constexpr int kCount = 79;

    static std::span<const char* const> Names();
    // Null for a number outside the table.
    static const char* Name(int domain);
    // -1 for a name that is not in the table.
    static int Number(std::string_view name);
};

}  // namespace mv
