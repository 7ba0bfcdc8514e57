// The two product lines are generated from one description: their headers
// differ in identities (GUIDs, versions, help texts) and in nothing else.

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path Generated(const std::string& line, const std::string& file) {
    return fs::path(MV_BINARY_DIR) / "generated" / line / "interfaces" / file;
}

const std::regex kGuid(R"re("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")re");

// Help texts are the only string literals with blanks in them.
std::string WithoutHelpTexts(const std::string& text) {
    static const std::regex literal(R"re("[^"\n]*")re");
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        result.append(last, (*it)[0].first);
        result += it->str().find(' ') == std::string::npos ? it->str() : "<text>";
        last = (*it)[0].second;
    }
    result.append(last, text.cend());
    return result;
}

// The text with every line-specific part replaced by a placeholder.
std::string WithoutIdentities(std::string text, const std::string& line) {
    text = std::regex_replace(text, kGuid, "<guid>");
    text = std::regex_replace(text, std::regex("\\b" + line + "\\b"), "<line>");
    text = WithoutHelpTexts(text);
    text = std::regex_replace(text, std::regex(R"re(, nullptr, &mv::interfaces)re"), ", <text>, &mv::interfaces");
    // Library versions: in a comment of the header and beside the LIBID in the table.
    text = std::regex_replace(text, std::regex(R"re(Lib \d+\.\d+)re"), "Lib <version>");
    text = std::regex_replace(text, std::regex(R"re(&LIBID_(\w+), \d+, \d+,)re"), "&LIBID_$1, <version>,");
    return text;
}

// Interface or class name -> GUID, from MV_INTERFACE_ID and CLSID_ lines.
std::map<std::string, std::string> Identities(const std::string& header) {
    std::map<std::string, std::string> ids;
    const std::regex itf(R"re(MV_INTERFACE_ID\((\w+), "([0-9A-F-]+)"\))re");
    const std::regex cls(R"re(constexpr (?:CLSID|GUID) (\w+) = mv::MakeGuid\("([0-9A-F-]+)"\))re");
    for (const auto* re : {&itf, &cls}) {
        for (std::sregex_iterator it(header.begin(), header.end(), *re), end; it != end; ++it) {
            ids[(*it)[1]] = (*it)[2];
        }
    }
    return ids;
}

TEST(ProductLinesTest, GeneratedFilesDifferOnlyInIdentities) {
    for (const char* file : {"engine.h", "engine_dispatch.h", "engine_dispatch.cpp"}) {
        const std::string tenzo = mv::testing::ReadFile(Generated("tenzo", file));
        const std::string pilo = mv::testing::ReadFile(Generated("pilo", file));
        EXPECT_NE(tenzo, pilo) << file;
        EXPECT_EQ(WithoutIdentities(tenzo, "tenzo"), WithoutIdentities(pilo, "pilo")) << file;
    }
}

TEST(ProductLinesTest, EveryIdentityBelongsToItsLine) {
    const auto tenzo = Identities(mv::testing::ReadFile(Generated("tenzo", "engine.h")));
    const auto pilo = Identities(mv::testing::ReadFile(Generated("pilo", "engine.h")));
    ASSERT_EQ(tenzo.size(), pilo.size());
    std::set<std::string> tenzo_guids, pilo_guids;
    for (const auto& [name, guid] : tenzo) tenzo_guids.insert(guid);
    for (const auto& [name, guid] : pilo) {
        pilo_guids.insert(guid);
        EXPECT_EQ(0u, tenzo_guids.count(guid)) << name << " has the same identity in both lines";
    }
    EXPECT_EQ(tenzo.size(), tenzo_guids.size()) << "an identity repeats in the multilingual line";
    EXPECT_EQ(pilo.size(), pilo_guids.size()) << "an identity repeats in the add-in line";

    // A few of the add-in line's identities, from both of its GUID stems.
    const std::pair<const char*, const char*> expected[] = {
        {"ITranslationEngine3", "C3144070-1103-11D4-8D4C-00E0292B5B69"},
        {"IAlternateWord3", "CFB25501-D149-48B0-AADD-F4D2BD60790D"},
        {"IUDValidationErrorDetails", "CFB25514-D149-48B0-AADD-F4D2BD60790D"},
        {"ITranslationSource", "C314407B-1103-11D4-8D4C-00E0292B5B69"},
        {"CLSID_TranslationEngine", "0A9342F0-36D4-4633-9087-4E43489232BA"},
        {"LIBID_PiloEJTranslationEngineLib", "DE402BB0-A8FD-44D0-8B9A-D3D3A1FAD758"},
    };
    for (const auto& [name, guid] : expected) {
        ASSERT_EQ(1u, pilo.count(name)) << name;
        EXPECT_EQ(guid, pilo.at(name)) << name;
    }
}

}  // namespace
