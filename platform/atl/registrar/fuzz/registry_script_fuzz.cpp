// Feeds arbitrary text to the registration-script parser, with the
// replacements a server module offers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/atl/registrar/registry_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mv::atl::Replacements replacements = {{"Module", "/opt/merovance/bin/TenzoEngine"},
                                                       {"ModuleName", "TenzoEngine"}};
    try {
        const auto script =
            mv::atl::ParseRegistryScript(std::string_view(reinterpret_cast<const char*>(data), size), replacements);
        (void)script;
    } catch (const mv::atl::ScriptError&) {
    }
    return 0;
}
