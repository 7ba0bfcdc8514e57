#include "webproxy/builtin/page_cache.h"

#include <gtest/gtest.h>

namespace mv::webproxy {
namespace {

TEST(PageCacheTest, NamesKeysAndLookUps) {
    PageCache cache;
    const std::u16string name = cache.Store(u"<P>Hello.", u"utf-8", u"HTTP://host/p");
    ASSERT_EQ(11u + 36u + 1u + 6u, name.size());
    EXPECT_EQ(u"TQWebTrans|", name.substr(0, 11));
    EXPECT_EQ(u"|host/p", name.substr(47));
    const std::u16string key = name.substr(11, 36);
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(u'-', key[dash]);
    std::u16string page, charSet, url;
    ASSERT_TRUE(cache.Lookup(key, page, charSet, url));
    EXPECT_EQ(u"<P>Hello.", page);
    EXPECT_EQ(u"utf-8", charSet);
    EXPECT_EQ(u"HTTP://host/p", url);
    EXPECT_FALSE(cache.Lookup(name, page, charSet, url));  // the whole name is no key
    EXPECT_EQ(u"|ftp://h/x", cache.Store(u"x", u"", u"ftp://h/x").substr(47));
    EXPECT_EQ(u"|h/x", cache.Store(u"x", u"", u"https://h/x").substr(47));
    EXPECT_EQ(u"|h/x", cache.Store(u"x", u"", u"File://h/x").substr(47));
}

TEST(PageCacheTest, TheLeastRecentlyUsedGoFirst) {
    int next = 0;
    // Keys of 4 characters, so the sizes are easy to count.
    PageCache cache(100, [&] { return u"k" + std::u16string(1, static_cast<char16_t>(u'a' + next++)) + u"00"; });
    const std::u16string filler(26, u'x');  // each page counts 4 + 26 + 0 + 0 = 30
    cache.Store(filler, u"", u"");          // ka00
    cache.Store(filler, u"", u"");          // kb00
    cache.Store(filler, u"", u"");          // kc00
    std::u16string page, charSet, url;
    ASSERT_TRUE(cache.Lookup(u"ka00", page, charSet, url));  // now the most recent
    cache.Store(filler, u"", u"");                           // kd00: 120 > 100, the oldest (kb00) goes
    EXPECT_TRUE(cache.Lookup(u"ka00", page, charSet, url));
    EXPECT_FALSE(cache.Lookup(u"kb00", page, charSet, url));
    EXPECT_TRUE(cache.Lookup(u"kc00", page, charSet, url));
    EXPECT_EQ(90u, cache.TotalSize());

    // One page larger than the whole cache empties it and is kept.
    cache.Store(std::u16string(200, u'y'), u"", u"");  // ke00
    EXPECT_EQ(1u, cache.Count());
    EXPECT_TRUE(cache.Lookup(u"ke00", page, charSet, url));
    EXPECT_EQ(204u, cache.TotalSize());
}

TEST(PageCacheTest, NoKeyStoresNothing) {
    PageCache cache(100, [] { return std::u16string(); });
    EXPECT_EQ(u"", cache.Store(u"page", u"", u"http://h/"));
    EXPECT_EQ(0u, cache.Count());
    EXPECT_EQ(0u, cache.TotalSize());
}

}  // namespace
}  // namespace mv::webproxy
