/*
 * Checks GUIDs as text and as values: parsing, formatting, the COM conversion functions and the
 * creation of new ones. One sample value, parsed at compile time, is the reference that most text
 * checks compare with. The project's own parser accepts text with or without braces, whereas the
 * COM function for class IDs insists on them.
 */
#include <set>

#include <gtest/gtest.h>

#include "platform/com/guid.h"
#include "platform/com/memory.h"

namespace {

constexpr GUID kSample = mv::MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C");

TEST(GuidText, ParsesBracedAndBareFormsInAnyCase) {
    // Braces must come as a pair or not at all. The rejected rows are, in order, a missing closing
    // brace, a missing opening brace, one digit too few, a letter that is no hex digit, a wrong
    // separator and empty text.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"{AD753890-8CF1-44BF-A8C5-10B604A3BE0C}", true},
        {"{ad753890-8cf1-44bf-a8c5-10b604a3be0c}", true},
        {"{AD753890-8CF1-44bf-A8C5-10B604A3BE0C}", true},
        {"AD753890-8CF1-44BF-A8C5-10B604A3BE0C", true},
        {"{AD753890-8CF1-44BF-A8C5-10B604A3BE0C", false},
        {"AD753890-8CF1-44BF-A8C5-10B604A3BE0C}", false},
        {"{AD753890-8CF1-44BF-A8C5-10B604A3BE0}", false},
        {"{AD753890-8CF1-44BF-A8C5-10B604A3BE0G}", false},
        {"{AD753890+8CF1-44BF-A8C5-10B604A3BE0C}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto parsed = mv::ParseGuid(std::string_view(c.text));
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // The value is compared only when there is one; reading an empty optional would be
        // undefined behaviour.
        if (parsed) {
            EXPECT_EQ(*parsed, kSample) << c.text;
        }
    }
}

TEST(GuidText, FormatsUpperCaseBracedAndRoundTrips) {
    EXPECT_EQ(mv::FormatGuid(kSample), "{AD753890-8CF1-44BF-A8C5-10B604A3BE0C}");
    // Field order matters: Data1 is one number, Data4 bytes in order.
    const GUID g = mv::MakeGuid("00000001-0002-0003-0405-060708090A0B");
    EXPECT_EQ(g.Data1, 1u);
    EXPECT_EQ(g.Data2, 2u);
    EXPECT_EQ(g.Data3, 3u);
    EXPECT_EQ(g.Data4[0], 4u);
    EXPECT_EQ(g.Data4[7], 0x0Bu);
    EXPECT_EQ(mv::FormatGuid(g), "{00000001-0002-0003-0405-060708090A0B}");

    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) plus the terminator. The
    // returned 39 counts that terminator, and a buffer of 38 is refused with 0.
    OLECHAR buffer[39];
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{AD753890-8CF1-44BF-A8C5-10B604A3BE0C}");
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
}

TEST(GuidText, ClsidFromStringNeedsBraces) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"{ad753890-8cf1-44bf-a8c5-10b604a3be0c}", &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    EXPECT_EQ(CLSIDFromString(u"AD753890-8CF1-44BF-A8C5-10B604A3BE0C", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"TenzoEngine.TranslationEngine", &clsid), CO_E_CLASSSTRING);
    IID iid{};
    // Malformed text gives a different code here than from CLSIDFromString, which answers
    // CO_E_CLASSSTRING.
    EXPECT_EQ(IIDFromString(u"{nonsense}", &iid), E_INVALIDARG);

    // The function allocates the string and the caller owns it, so it must go back through
    // CoTaskMemFree.
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{AD753890-8CF1-44BF-A8C5-10B604A3BE0C}");
    CoTaskMemFree(text);
}

TEST(GuidCreation, GivesDistinctVersionFourIdentifiers) {
    std::set<GUID, mv::GuidLess> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 carry the version: 0x4ABC >> 12 is 4.
        EXPECT_EQ(g.Data3 >> 12, 4);
        // The top two bits of this byte must be binary 10, so it lies between 0x80 and 0xBF; 0xA8
        // & 0xC0 gives 0x80.
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        // Inserting a value already in the set returns false, so a repeated GUID fails the test.
        EXPECT_TRUE(seen.insert(g).second);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
