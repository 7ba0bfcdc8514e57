/*
 * Tests how the mail preferences are read from and written to the registry, checking the stored
 * values through the registry API and not through the classes under test. The tests share keys of
 * the current user, so their order matters: the first needs a rule key without values, and the
 * last puts back the two switches it changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "mailproxy/translate/translation_decision.h"
#include "platform/win32/registry.h"

namespace mv::mail {
namespace {

constexpr const char* kRuleKey = "Software\\Merovance\\PiloMailProxy\\Mailer Rule";
constexpr const char* kServerKey = "Software\\Merovance\\PiloMailProxy\\Proxy Server Preferences";

// Value names and types of a key, with numbers.
std::map<std::string, std::pair<DWORD, DWORD>> Numbers(const char* path) {
    std::map<std::string, std::pair<DWORD, DWORD>> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set anew for
        // each value.
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD number = 0;
        DWORD size = sizeof number;
        const LONG result =
            RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
        if (result != ERROR_SUCCESS) break;
        // A value of another type is listed with its type and the number 0, so that a comparison
        // still shows it.
        values[name] = {type, type == REG_DWORD ? number : 0};
    }
    RegCloseKey(key);
    return values;
}

void SetNumber(const char* path, const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

TEST(MailProxyPrefsTest, FirstJudgedMailWritesTheDefaults) {
    EMail2 mail = testing::MailFrom({"Subject: hi", "Content-Type: text/plain"}, {"Hello there."});
    testing::PrepareForTranslation(mail);
    EXPECT_TRUE(ShouldTranslate(mail));
    using Entry = std::pair<DWORD, DWORD>;
    // The whole map is compared, so a value too many fails as well as a missing one.
    EXPECT_EQ((std::map<std::string, Entry>{{"AutoRecognize", {REG_DWORD, 1}},
                                            {"AllMail", {REG_DWORD, 0}},
                                            {"Mail Limit Size", {REG_DWORD, 32}},
                                            {"English Rate", {REG_DWORD, 50}}}),
              Numbers(kRuleKey))
        << "no value Mailer Rule";
}

TEST(MailProxyPrefsTest, ValuesOfOtherTypesReadAsAbsent) {
    ProxyServerPrefs prefs;
    prefs.WriteInt("MailServerAddress", 5);
    std::string address = "unchanged";
    EXPECT_FALSE(prefs.ReadString("MailServerAddress", address));
    EXPECT_EQ("unchanged", address);

    EXPECT_EQ(kDefaultPop3Port, ReadMailServerPort(prefs)) << "a missing port is the POP3 port";
    EXPECT_EQ(kDefaultPop3Port, ReadProxyPort(prefs));
    // A number stored as text is not converted: "995" counts as absent, and the default port comes
    // back.
    prefs.WriteString("MailServerPort", "995");
    EXPECT_EQ(kDefaultPop3Port, ReadMailServerPort(prefs));
    SetNumber(kServerKey, "MailServerPort", 1995);
    EXPECT_EQ(1995u, ReadMailServerPort(prefs));
    // Unlike the rule switches in the first test, a port that falls back to its default leaves
    // nothing in the registry.
    EXPECT_EQ(0u, Numbers(kServerKey).count("ProxyBasedTranslationPort")) << "the listening port is not written";
}

TEST(MailProxyPrefsTest, AnyNumberButZeroIsYes) {
    SetNumber(kRuleKey, "AllMail", 2);
    SetNumber(kRuleKey, "AutoRecognize", 0);
    MailerRulePrefs prefs;
    // Each default is the opposite of the expected answer, so neither result can come from falling
    // back.
    EXPECT_TRUE(ReadBoolWithDefault(prefs, kAllMailValue, false));
    EXPECT_FALSE(ReadBoolWithDefault(prefs, kAutoRecognizeValue, true));
    EXPECT_EQ(2u, Numbers(kRuleKey).at("AllMail").second) << "a stored value is not rewritten";
    // The tests after this one judge mails with the default switches.
    SetNumber(kRuleKey, "AllMail", 0);
    SetNumber(kRuleKey, "AutoRecognize", 1);
}

}  // namespace
}  // namespace mv::mail
