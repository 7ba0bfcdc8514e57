#pragma once
// The stored engine configuration texts, shared by the programs of the
// multilingual line: "EngineConfig_0", "EngineConfig_1", ... in the shared
// "Translation Engine" key, each "<language pair>-><engine name>::<version>"
// where the version is a MajorVersionName or "**LATEST**". They turn a
// language pair into an engine spec.

#include <string>
#include <vector>

#include "clientbase/engine/engine_locator_wrapper.h"

namespace mv::client {

struct EngineConfiguration {
    std::string languagePair;
    std::string engineName;
    std::string version;
    bool latest = false;  // the version is "**LATEST**"
};

// False when "->" or "::" is missing (the pair may be set already).
bool ParseEngineConfiguration(const std::string& text, EngineConfiguration& parsed);

// The named engine's latest version, or the installed version whose
// MajorVersionName equals the version exactly (empty when none does).
EngineSpecWrapper SpecificationForConfiguration(const std::string& engineName, const std::string& version,
                                                bool latest);

class EngineConfigurationList {
public:
    // Reads the texts afresh, up to the first missing number.
    void Load();
    // The index of the first text whose pair equals the pair exactly
    // (texts that do not parse are passed over), or -1.
    int FindPair(const std::string& languagePair) const;
    std::string TextForPair(const std::string& languagePair) const;
    // The configured engine of the pair; without a text, the locator's first
    // engine of the pair; the empty engine spec when nothing fits.
    EngineSpecWrapper Resolve(const std::string& languagePair) const;

    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
};

// Load, then Resolve.
EngineSpecWrapper ResolveEngineSpecification(const std::string& languagePair);

}  // namespace mv::client
