// Lists of key=value items.

#include "engine/dictionary/key_value_list.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

struct ParseCase {
    const char* text;
    char delimiter;
    KeyValueMap expected;
};

TEST(KeyValueList, Parses) {
    // The first of two equal keys wins, and only the first equals sign splits, so k=v=w gives the
    // value v=w. An empty item is skipped, but one of blanks only is kept as an empty key with an
    // empty value.
    const ParseCase cases[] = {
        {"a=1\n\n b = 2 \nc", '\n', {{"a", "1"}, {"b", "2"}, {"c", ""}}},
        {"x=1;x=2", ';', {{"x", "1"}}},
        {"k=v=w", '\n', {{"k", "v=w"}}},
        {"   \n", '\n', {{"", ""}}},
        {"\t\x82\xA0 = \x82\xA0\t", '\n', {{"\x82\xA0", "\x82\xA0"}}},
        {"", '\n', {}},
    };
    for (const ParseCase& c : cases) {
        // The stale item must vanish, since parsing replaces the map's contents.
        KeyValueMap map = {{"stale", "value"}};
        ParseKeyValueList(map, c.text, c.delimiter);
        EXPECT_EQ(map, c.expected) << c.text;
    }
}

TEST(KeyValueList, FormatsInKeyOrder) {
    EXPECT_EQ(FormatKeyValueList({{"b", "2"}, {"a", "1"}}, '\n'), "a=1\nb=2");
    EXPECT_EQ(FormatKeyValueList({}, '\n'), "");
    KeyValueMap map;
    // Formatting and then parsing must give back the same map, including a value with a space
    // inside.
    ParseKeyValueList(map, FormatKeyValueList({{"Name", "user dictionary"}, {"Version", "3"}}, '\n'), '\n');
    EXPECT_EQ(map, (KeyValueMap{{"Name", "user dictionary"}, {"Version", "3"}}));
}

TEST(KeyValueList, SplitsAndTrims) {
    // Delimiters at the ends or side by side produce no empty parts.
    EXPECT_EQ(SplitNonEmpty(";a;;b;", ';'), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitNonEmpty("", ';'), std::vector<std::string>{});
    EXPECT_EQ(TrimBoth(" \t x y \r\n"), "x y");
    // Bytes of 0x80 and above are never white space.
    EXPECT_EQ(TrimBoth("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace
}  // namespace mv
