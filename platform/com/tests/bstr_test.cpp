/*
 * Checks length-prefixed BSTR strings at two levels: the raw Sys* functions, where the caller
 * frees what it allocated, and the owning wrapper, which copies, moves and converts to and from
 * UTF-8. A null pointer counts as an empty string throughout.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace {

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    EXPECT_TRUE(mv::BstrView(nullptr).empty());
    mv::Bstr empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Copy(), nullptr);
}

TEST(Bstr, KeepsLengthPrefixZerosAndTerminator) {
    const OLECHAR text[] = {u'a', u'\0', u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    std::uint32_t prefix = 0;
    // The byte count lies in the four bytes just before the first character: 3 characters of 2
    // bytes give 6.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[3], u'\0');
    EXPECT_EQ(mv::BstrView(b), std::u16string_view(text, 3));
    SysFreeString(b);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Three bytes hold one whole 2-byte character, since 3 / 2 rounds down to 1.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
    SysFreeString(bytes);

    BSTR blank = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(blank), 4u);
    EXPECT_EQ(blank[4], u'\0');
    SysFreeString(blank);
}

TEST(Bstr, ReallocationMayReadFromTheStringItReplaces) {
    BSTR b = SysAllocString(u"hello world");
    // The source points into the string being replaced, so its five characters must be copied
    // before the old block is freed.
    ASSERT_TRUE(SysReAllocStringLen(&b, b + 6, 5));
    EXPECT_EQ(mv::BstrView(b), u"world");
    ASSERT_TRUE(SysReAllocString(&b, u"x"));
    EXPECT_EQ(mv::BstrView(b), u"x");
    SysFreeString(b);
}

TEST(Bstr, OwnerCopiesMovesAndConvertsUtf8) {
    mv::Bstr a(std::string_view("日本語 text"));
    EXPECT_EQ(a.View(), u"日本語 text");
    EXPECT_EQ(a.Utf8(), "日本語 text");
    mv::Bstr b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a, b);
    mv::Bstr c = std::move(b);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(c, a);
    // Detach gives up ownership and Attach takes it over, so the pointer needs no SysFreeString
    // here.
    BSTR out = c.Detach();
    mv::Bstr d = mv::Bstr::Attach(out);
    EXPECT_EQ(d.View(), u"日本語 text");
    // A character outside the basic plane survives both ways.
    mv::Bstr e(std::string_view("\xF0\x9F\x98\x80"));
    // Four UTF-8 bytes become a surrogate pair, and Length counts UTF-16 units, hence 2.
    EXPECT_EQ(e.Length(), 2u);
    EXPECT_EQ(e.Utf8(), "\xF0\x9F\x98\x80");
}

}  // namespace
