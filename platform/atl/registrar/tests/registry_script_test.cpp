// Reading registry scripts: the values they describe and the faults they
// are refused for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/atl/registrar/registry_script.h"
#include "platform/win32/registry.h"

namespace mv::atl {
namespace {

using namespace std::string_literals;

// The text's bytes as they lie in memory, two for each unit and no terminator added. Callers
// append u'\0' where the stored value has one.
std::string Utf16(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Covers each value type, quoting, replacements, both removal words and a root given by its long
// name. The replacements are called "Module" and "name" while the script asks for %MODULE% and
// %Name%, so the lookup must ignore case.
TEST(RegistryScriptTest, DescribesKeysValuesAndRemovalRules) {
    const auto script = ParseRegistryScript(R"(
        // comment
        HKCR { NoRemove CLSID { ForceRemove '{AD753890}' = s 'Class' { LocalServer32 = s '%MODULE%' } } }
        hkey_current_user
        {
            Settings
            {
                val Text = s 'it''s 100%% %Name%'
                val Path = e '%%HOME%%/x'
                val List = m 'a' 'b'
                val Count = d '0x2A'
                val Plain = d '42'
                val Bytes = b '00ff'
                'key with spaces' { }
            }
        }
    )",
                                            {{"Module", "/opt/engine"}, {"name", "\u8A33"}});
    ASSERT_EQ(script.roots.size(), 2u);
    const ScriptKey& clsid = script.roots[0].keys.at(0);
    EXPECT_EQ(script.roots[0].root, HKEY_CLASSES_ROOT);
    EXPECT_EQ(clsid.removal, ScriptKey::Removal::Kept);
    const ScriptKey& entry = clsid.subKeys.at(0);
    EXPECT_EQ(entry.removal, ScriptKey::Removal::Forced);
    // A value given straight after the key name with "=" is the key's default value and has an
    // empty name.
    EXPECT_EQ(entry.values.at(0).name, "");
    // The terminator is part of the data: 11 characters and a zero make 24 bytes.
    EXPECT_EQ(entry.subKeys.at(0).values.at(0).data, Utf16(u"/opt/engine"s + u'\0'));

    const ScriptKey& settings = script.roots[1].keys.at(0);
    EXPECT_EQ(script.roots[1].root, HKEY_CURRENT_USER);
    EXPECT_EQ(settings.removal, ScriptKey::Removal::Normal);
    struct Expected {
        const char* name;
        DWORD type;
        std::string data;
    };
    // In Text, '' becomes one quote and %% one percent sign, while %Name% becomes a single UTF-16
    // unit. In Path, %%HOME%% leaves %HOME% unexpanded. 0x2A and 42 are the same number, stored
    // with its low byte first. The s suffix keeps the zeros inside the literals.
    const std::vector<Expected> expected = {
        {"Text", REG_SZ, Utf16(u"it's 100% \u8A33"s + u'\0')},
        {"Path", REG_EXPAND_SZ, Utf16(u"%HOME%/x"s + u'\0')},
        {"List", REG_MULTI_SZ, Utf16(u"a\0b\0\0"s)},
        {"Count", REG_DWORD, "\x2a\0\0\0"s},
        {"Plain", REG_DWORD, "\x2a\0\0\0"s},
        {"Bytes", REG_BINARY, "\x00\xff"s},
    };
    // Must hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(settings.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(settings.values[i].name, expected[i].name);
        EXPECT_EQ(settings.values[i].type, expected[i].type);
        EXPECT_EQ(settings.values[i].data, expected[i].data);
    }
    EXPECT_EQ(settings.subKeys.at(0).name, "key with spaces");
}

// Keys nested levels deep, one opening line each, never closed.
std::string Nest(int levels) {
    std::string text;
    // One line for each level: after an opening "HKCR {" line, level n stands on line n + 1.
    for (int i = 0; i < levels; ++i) text += "k {\n";
    return text;
}

TEST(RegistryScriptTest, KeysNestAsDeepAsTheRegistryAllows) {
    // 511 nested keys and k2 inside the last make 512 levels, the deepest that is accepted.
    std::string text = "HKCR {\n" + Nest(511) + "k2 = s 'leaf'\n";
    // 512 closing braces: 511 for the nested keys and one for HKCR; k2 opens none.
    for (int i = 0; i < 512; ++i) text += "}\n";
    const RegistryScript script = ParseRegistryScript(text, {});
    const ScriptKey* key = &script.roots.at(0).keys.at(0);
    // The key directly below the root counts as level 1.
    int depth = 1;
    while (!key->subKeys.empty()) {
        key = &key->subKeys.back();
        ++depth;
    }
    EXPECT_EQ(depth, 512);
    EXPECT_EQ(key->name, "k2");
}

TEST(RegistryScriptTest, FaultsAreReportedWithTheirLine) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"HKXX { }", 1},
        {"HKCR {\n  Key {\n", 3},
        {"HKCR {\n  Key = s 'unclosed\n}", 2},
        {"HKCR {\n  Key = q 'x'\n}", 2},
        {"HKCR {\n  Key { val = s 'x' }\n}", 2},
        {"HKCR {\n\n  Key = d '12x'\n}", 3},
        {"HKCR {\n  Key = b 'abc'\n}", 2},
        {"HKCR {\n  Key = s '%Unknown%'\n}", 2},
        {"HKCR {\n  'a\\b'\n}", 2},
        {"HKCR {\n  Key ; }", 2},
        {"HKCR {\n" + Nest(513), 514},
        {"HKCR {\n" + Nest(100000), 514},
    };
    for (const auto& [text, line] : cases) {
        // Cut to 40 characters because the longest text has about 400,000.
        SCOPED_TRACE(text.substr(0, 40));
        try {
            ParseRegistryScript(text, {});
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line, line) << error.message;
        }
    }
}

}  // namespace
}  // namespace mv::atl
