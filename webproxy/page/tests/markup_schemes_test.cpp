// The proxy's two markup schemes as its chains load them.

#include <gtest/gtest.h>

#include "engine/pipeline/markup/markup_scheme_cache.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"

namespace mv::page {
namespace {

struct Counts {
    std::size_t canContain = 0, requiredContainers = 0, dontCopy = 0;
};

Counts CountLists(const MarkupTags& tags) {
    Counts counts;
    for (const auto& [name, entry] : tags.Tags()) {
        // Each comparison adds 0 or 1, so these are numbers of tags with a non-empty set, not
        // sizes of the sets.
        counts.canContain += !entry.CanContain.empty();
        counts.requiredContainers += !entry.RequiredContainers.empty();
        // A tag counts once, whether it is dropped whole or only loses attributes. That is how
        // FONT joins the three fully dropped tags to make 4.
        counts.dontCopy += entry.DontCopy || !entry.DontCopyAttributes.empty();
    }
    return counts;
}

TEST(MarkupSchemesTest, BothSchemesAndTheCache) {
    // The cache is one shared instance, so it is emptied first; otherwise a scheme loaded by an
    // earlier test could answer the load below.
    MarkupSchemeCache::Instance().Clear();
    MarkupSchemeReader reader;
    SGMLMarkupTags html;
    LoadMarkupScheme(reader, html, "builtin://HTMLMarkup", nullptr, nullptr);
    EXPECT_EQ(91u, html.Tags().size());
    EXPECT_EQ(252u, html.Characters().size());
    const Counts counts = CountLists(html);
    EXPECT_EQ(73u, counts.canContain);
    EXPECT_EQ(15u, counts.requiredContainers);
    EXPECT_EQ(0u, counts.dontCopy);
    // Loaded once, the scheme comes from the cache, under its name in any case.
    SGMLMarkupTags cached;
    EXPECT_TRUE(MarkupSchemeCache::Instance().Find("htmlmarkup", false, cached));
    EXPECT_EQ(91u, cached.Tags().size());
    SGMLMarkupTags lower;
    LoadMarkupScheme(reader, lower, "builtin://htmlmarkup", nullptr, nullptr);
    EXPECT_EQ(91u, lower.Tags().size());

    SGMLMarkupTags japanese;
    LoadMarkupScheme(reader, japanese, "builtin://HTMLMarkupJ", nullptr, nullptr);
    // Tag count and containment sets match the plain HTML scheme; the two differ here in what they
    // leave out.
    EXPECT_EQ(91u, japanese.Tags().size());
    EXPECT_EQ(73u, CountLists(japanese).canContain);
    EXPECT_EQ(4u, CountLists(japanese).dontCopy);  // B, I, BASEFONT, FONT's FACE
    for (const char16_t* tag : {u"<B>", u"<I>", u"<BASEFONT>"}) {
        const MarkupSchemeTagSets* entry = japanese.FindTagEntry(tag);
        // The entry is dereferenced next, so a missing tag has to end the test at this point.
        ASSERT_NE(nullptr, entry);
        EXPECT_TRUE(entry->DontCopy);
    }
    // A page's style sheet stays in its interlinear display.
    EXPECT_FALSE(japanese.FindTagEntry(u"<STYLE>")->DontCopy);
    EXPECT_TRUE(japanese.FindTagEntry(u"<STYLE>")->TreatAsEmpty);
    // The FONT tag itself stays and only its FACE attribute is listed.
    EXPECT_EQ(std::set<std::u16string>{u"FACE"}, japanese.FindTagEntry(u"<FONT>")->DontCopyAttributes);
}

}  // namespace
}  // namespace mv::page
