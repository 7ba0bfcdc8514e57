// The SGML markup table: how markup texts parse, and what the built-in
// HTML scheme answers about tags, containment and references.

#include <gtest/gtest.h>

#include <string>

#include "engine/pipeline/markup/tests/markup_test_support.h"

namespace mv {
namespace {

using testing::HtmlChain;
using testing::Narrow;

// --- Parsing markup texts ----------------------------------------------------------

struct ParseCase {
    std::u16string text;
    bool markup;
    std::u16string name;
    // The cases below expect 0 for a reference, 1 for a start tag or declaration and 2 for an end
    // tag.
    int kind;  // -1: left unset
};

// GoogleTest finds this by argument-dependent lookup and prints the markup text when a case fails,
// rather than the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << Narrow(c.text) << '"'; }

class ParseMarkupCases : public ::testing::TestWithParam<ParseCase> {};

// The kind is checked for failing texts too, because ParseMarkup may set it before it gives up:
// "</" is refused but still yields 2, while "<" is refused with the kind untouched. Presetting -1
// makes that difference visible. The name is compared only on success, so nothing is promised
// about it after a failure.
TEST_P(ParseMarkupCases, NameAndKind) {
    SGMLMarkupTags tags;
    std::u16string name;
    int kind = -1;
    EXPECT_EQ(tags.ParseMarkup(GetParam().text, &name, &kind), GetParam().markup);
    EXPECT_EQ(kind, GetParam().kind);
    if (GetParam().markup) {
        EXPECT_EQ(name, GetParam().name);
    }
}

// Leading line feeds, tabs and spaces are skipped, but a carriage return is not. A name may hold
// digits, "." and "-" and ends before ":" or "_", so "<h1.x-y_z>" gives "h1.x-y". Declarations
// keep their "!" or "?" in the name and count as start tags. A space right after "<" leaves no
// name, yet the kind is already 1.
INSTANTIATE_TEST_SUITE_P(
    Sgml, ParseMarkupCases,
    ::testing::Values(ParseCase{u"&amp;", true, u"amp", 0}, ParseCase{u"&#65;", true, u"65", 0},
                      ParseCase{u"&#x41;", true, u"x41", 0}, ParseCase{u"&", false, u"", 0},
                      ParseCase{u"&#", false, u"", 0}, ParseCase{u"</TD>", true, u"TD", 2},
                      ParseCase{u"</", false, u"", 2}, ParseCase{u"<?xml version=1>", true, u"?xml", 1},
                      ParseCase{u"<!DOCTYPE html>", true, u"!DOCTYPE", 1}, ParseCase{u"< P>", false, u"", 1},
                      ParseCase{u"\n\t <b class=x>", true, u"b", 1}, ParseCase{u"\r<b>", false, u"", -1},
                      ParseCase{u"<my:tag>", true, u"my", 1}, ParseCase{u"<h1.x-y_z>", true, u"h1.x-y", 1},
                      ParseCase{u"<", false, u"", -1}, ParseCase{u"plain", false, u"", -1}));

// The two directions keep different amounts of the text. An end tag is built from the name alone,
// so attributes and a closing slash vanish; a start tag keeps what follows the name, which is why
// "</P >" becomes "<P >" with its space. Both drop leading whitespace and keep the case of the
// name.
TEST(SgmlTagText, EndAndStartTagsAreWrittenFromEachOther) {
    SGMLMarkupTags tags;
    EXPECT_EQ(tags.MakeEndTag(u"<B class=\"x\">"), u"</B>");
    EXPECT_EQ(tags.MakeEndTag(u"\n <td>"), u"</td>");
    EXPECT_EQ(tags.MakeEndTag(u"<br/>"), u"</br>");
    EXPECT_EQ(tags.MakeStartTag(u"</P >"), u"<P >");
    EXPECT_EQ(tags.MakeStartTag(u" </a>"), u"<a>");
}

// --- The built-in HTML scheme -------------------------------------------------------

class BuiltinHtml : public ::testing::Test, public HtmlChain {};

// The HtmlChain constructor has already loaded the scheme, so this checks its result. A tag or
// reference added to the scheme or removed from it must change the counts here as well.
TEST_F(BuiltinHtml, LoadsAllTagsAndReferences) {
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(tags.Tags().size(), 91u);
    EXPECT_EQ(tags.Characters().size(), 252u);
    EXPECT_EQ(tags.PreservedEntities(), std::set<std::u16string>{u"nbsp"});
    EXPECT_EQ(tags.GlobalTranslateAttributes(), std::set<std::u16string>{u"TITLE"});
}

// The lookup must match the whole name: "not" begins "notin", and stopping at the shorter one
// would give 0x00AC instead of 0x2209. Case matters as well, since "Dagger" and "dagger" are
// different characters. A line feed can end a reference in place of the semicolon.
TEST_F(BuiltinHtml, ReferencesThatArePrefixesOfOthers) {
    struct {
        const char16_t* reference;
        char16_t code;
    } cases[] = {{u"&notin;", 0x2209}, {u"&not;", 0x00AC}, {u"&sube;", 0x2286}, {u"&sub;", 0x2282},
                 {u"&nbsp\n", 0x00A0}, {u"&Dagger;", 0x2021}, {u"&dagger;", 0x2020}, {u"&euro;", 0x20AC}};
    for (const auto& c : cases) {
        char16_t code = 0;
        EXPECT_TRUE(tags.FindNamedEntity(c.reference, &code)) << Narrow(c.reference);
        EXPECT_EQ(code, c.code) << Narrow(c.reference);
    }
    // The reverse lookup answers with a pointer that is null for a character without a name, hence
    // the ASSERT before it is dereferenced.
    ASSERT_NE(tags.FindEntityName(u'<'), nullptr);
    EXPECT_EQ(*tags.FindEntityName(u'<'), u"lt");
    EXPECT_EQ(tags.FindEntityName(u'a'), nullptr);
    EXPECT_TRUE(tags.IsPreservedEntity(u"&nbsp;"));
    EXPECT_FALSE(tags.IsPreservedEntity(u"&amp;"));
}

// In both suites that use it, a is the containing markup and b is the content asked about.
struct PairCase {
    std::u16string a;
    std::u16string b;
    bool answer;
};

void PrintTo(const PairCase& c, std::ostream* out) { *out << Narrow(c.a) << " / " << Narrow(c.b); }

// BuiltinHtml is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CanContainCases : public BuiltinHtml, public ::testing::WithParamInterface<PairCase> {};

TEST_P(CanContainCases, Answer) {
    EXPECT_EQ(tags.CanContain(GetParam().a, GetParam().b), GetParam().answer)
        << Narrow(GetParam().a) << " / " << Narrow(GetParam().b);
}

// Refusals need a start tag known to the table as the container, and they ignore its attributes.
// Text, references and declarations pass even in TITLE, which refuses <B>. Content that is an end
// tag can still be refused, as </P> is in CODE.
INSTANTIATE_TEST_SUITE_P(
    Html, CanContainCases,
    ::testing::Values(PairCase{u"<P>", u"<TABLE>", false}, PairCase{u"<p class=x>", u"<b>", true},
                      PairCase{u"<P>", u"<blink>", true},       // a tag the table does not hold
                      PairCase{u"</P>", u"<TABLE>", true},      // an end tag contains anything
                      PairCase{u"<HEAD>", u"<OBJECT>", true}, PairCase{u"<TITLE>", u"<B>", false},
                      PairCase{u"<TITLE>", u"&amp;", true}, PairCase{u"<TITLE>", u"<!DOCTYPE html>", true},
                      PairCase{u"<blink>", u"<TABLE>", true}, PairCase{u"<P>", u"words", true},
                      PairCase{u"<A>", u"<A>", false}, PairCase{u"<PRE>", u"<IMG>", false},
                      PairCase{u"<CODE>", u"</P>", false}));

class RequiredContainerCases : public BuiltinHtml, public ::testing::WithParamInterface<PairCase> {};

TEST_P(RequiredContainerCases, Answer) {
    EXPECT_EQ(tags.IsRequiredContainerOf(GetParam().a, GetParam().b), GetParam().answer)
        << Narrow(GetParam().a) << " / " << Narrow(GetParam().b);
}

// TR needs TBODY, and TABLE alone does not count. The container has to be a start tag, while the
// content may be a start or an end tag; case and attributes make no difference. Content without a
// required container, such as <P> or a reference, answers false.
INSTANTIATE_TEST_SUITE_P(
    Html, RequiredContainerCases,
    ::testing::Values(PairCase{u"<TABLE>", u"<TR>", false}, PairCase{u"<TBODY>", u"<TR>", true},
                      PairCase{u"<tbody class=x>", u"<tr>", true}, PairCase{u"<TBODY>", u"</tr>", true},
                      PairCase{u"</TBODY>", u"<TR>", false}, PairCase{u"<TBODY>", u"<P>", false},
                      PairCase{u"<TBODY>", u"&amp;", false}, PairCase{u"<MAP>", u"<area href=x>", true}));

// References and declarations count as empty, as they never enclose content. An end tag does not,
// even that of an empty element, and neither does a tag the table lacks.
TEST_F(BuiltinHtml, EmptyElementsAndEntries) {
    struct {
        const char16_t* text;
        bool empty;
    } cases[] = {{u"<BR>", true},          {u"<br/>", true},  {u"<SCRIPT>", false}, {u"&nbsp;", true},
                 {u"</BR>", false},        {u"<XYZ>", false}, {u"<P>", false},      {u"<!DOCTYPE html>", true},
                 {u"<?php echo 1 ?>", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(tags.IsEmptyElement(c.text), c.empty) << Narrow(c.text);
    }
    // Comparing the pointers shows that a start tag and its end tag lead to one and the same
    // entry, whatever their case.
    const MarkupSchemeTagSets* td = tags.FindTagEntry(u"<td class=x>");
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(tags.FindTagEntry(u"</TD>"), td);
    EXPECT_EQ(tags.FindTagEntry(u"&amp;"), nullptr);
    EXPECT_EQ(tags.FindTagEntry(u"<!DOCTYPE html>"), nullptr);
    EXPECT_TRUE(tags.IsBreakingTag(u"</p>"));
    EXPECT_FALSE(tags.IsBreakingTag(u"<b>"));
    // The order of the arguments matters: the first must be the start tag, so a pair of equal end
    // tags fails. IsSameMarkup in turn wants the same kind as well as the same name, but ignores
    // attributes.
    EXPECT_TRUE(tags.IsEndTagOf(u"<Script type=x>", u"</SCRIPT>"));
    EXPECT_FALSE(tags.IsEndTagOf(u"</SCRIPT>", u"</SCRIPT>"));
    EXPECT_TRUE(tags.IsSameMarkup(u"<b>", u"<B class=y>"));
    EXPECT_FALSE(tags.IsSameMarkup(u"<b>", u"</b>"));
    EXPECT_TRUE(tags.HasTagName(u"<frame src=x>", u"FRAME"));
}

// The token overloads read their text from the store, but the type of the token decides first: a
// Word whose text is "<b>" is still no markup.
TEST_F(BuiltinHtml, QuestionsAboutTokens) {
    Token bold = Make(tokentype::MarkupStartTag, u"<B class=x>");
    Token image = Make(tokentype::MarkupStartTag, u"<IMG src=x>");
    Token doctype = Make(tokentype::MarkupStartTag, u"<!DOCTYPE html>");
    Token paraEnd = Make(tokentype::MarkupEndTag, u"</p >");
    Token table = Make(tokentype::MarkupStartTag, u"<TABLE>");
    Token para = Make(tokentype::MarkupStartTag, u"<P>");
    Token word = Make(tokentype::Word, u"<b>");
    // Created without SetText, so it has a markup type but no text to parse. CanContain refuses it
    // on either side, unlike a Word, which is accepted on both.
    Token textless = generator.NewToken(tokentype::MarkupStartTag);

    // An empty string means that there is no matching tag: the image and the declaration take no
    // end tag, the word is not markup, and further down a start tag has no start tag to be made
    // from it.
    EXPECT_EQ(tags.EndTagFor(bold), u"</B>");
    EXPECT_EQ(tags.EndTagFor(image), u"");
    EXPECT_EQ(tags.EndTagFor(doctype), u"");
    EXPECT_EQ(tags.EndTagFor(word), u"");
    EXPECT_EQ(tags.StartTagFor(paraEnd), u"<p >");
    EXPECT_EQ(tags.StartTagFor(bold), u"");
    EXPECT_TRUE(tags.IsDeclarationToken(doctype));
    EXPECT_FALSE(tags.IsDeclarationToken(bold));
    EXPECT_FALSE(tags.IsMarkupToken(word));

    EXPECT_FALSE(tags.CanContain(para, table));
    EXPECT_FALSE(tags.CanContain(u"<P>", table));
    EXPECT_FALSE(tags.CanContain(para, u"<TABLE>"));
    EXPECT_TRUE(tags.CanContain(para, word));
    EXPECT_TRUE(tags.CanContain(word, table));
    EXPECT_FALSE(tags.CanContain(u"<P>", textless));
    EXPECT_FALSE(tags.CanContain(textless, u"<B>"));
}

// A clone starts without a store, so questions asked with texts still work while those asked with
// tokens find nothing to read. Assignment differs: the target ends up with the store of the table
// it was assigned from.
TEST_F(BuiltinHtml, CopiesAnswerAlikeButHaveNoStore) {
    std::unique_ptr<MarkupTags> copy = tags.Clone();
    EXPECT_EQ(copy->GetTextStore(), nullptr);
    EXPECT_TRUE(copy->IsSGMLKind());
    EXPECT_FALSE(copy->CanContain(u"<P>", u"<TABLE>"));
    EXPECT_TRUE(copy->IsRequiredContainerOf(u"<TBODY>", u"<TR>"));
    EXPECT_EQ(copy->Tags(), tags.Tags());
    EXPECT_EQ(copy->EndTagFor(Make(tokentype::MarkupStartTag, u"<B>")), u"");  // no store to read from

    SGMLMarkupTags assigned;
    assigned = tags;
    EXPECT_EQ(assigned.GetTextStore(), &store);
    EXPECT_EQ(assigned.Tags(), tags.Tags());
    EXPECT_EQ(assigned.Characters(), tags.Characters());
    char16_t code = 0;
    EXPECT_TRUE(assigned.FindNamedEntity(u"&notin;", &code));
    EXPECT_EQ(code, 0x2209);
}

// Copies share their tables until one is filled further; what one copy
// gains the other never sees, whichever was filled.
TEST_F(BuiltinHtml, CopiesFilledFurtherStayApart) {
    std::unique_ptr<MarkupTags> copy = tags.Clone();
    SGMLMarkupTags assigned;
    assigned = tags;
    copy->AddTag(u"newtag", MarkupSchemeTagSets{});
    // 0xE000 lies in Unicode's private use area, so it is not one of the characters HTML names.
    copy->AddCharacter(0xE000, u"private");
    tags.AddPreservedEntity(u"kept");
    assigned.AddGlobalTranslateAttribute(u"title2");
    // The tag was added in lower case and is found in upper case, so the null results for the
    // other two tables come from separation and not from spelling.
    EXPECT_NE(copy->FindTagEntry(u"<NEWTAG>"), nullptr);
    EXPECT_EQ(tags.FindTagEntry(u"<NEWTAG>"), nullptr);
    EXPECT_EQ(assigned.FindTagEntry(u"<NEWTAG>"), nullptr);
    EXPECT_TRUE(copy->FindNamedEntity(u"&private;", nullptr));
    EXPECT_FALSE(tags.FindNamedEntity(u"&private;", nullptr));
    EXPECT_TRUE(tags.IsPreservedEntity(u"&kept;"));
    EXPECT_FALSE(copy->IsPreservedEntity(u"&kept;"));
    EXPECT_FALSE(assigned.IsPreservedEntity(u"&kept;"));
    EXPECT_EQ(assigned.GlobalTranslateAttributes().count(u"TITLE2"), 1u);
    EXPECT_EQ(tags.GlobalTranslateAttributes().count(u"TITLE2"), 0u);

    // Assigning to a filled table adds only what it lacks.
    SGMLMarkupTags filled;
    // An empty entry for B is put in first. The loaded table has a non-empty one, so the
    // comparisons after the assignment tell which of the two survived. The sizes end up equal
    // because B is in both tables and is counted once.
    filled.AddTag(u"B", MarkupSchemeTagSets{});
    filled = tags;
    ASSERT_NE(filled.FindTagEntry(u"<B>"), nullptr);
    EXPECT_EQ(*filled.FindTagEntry(u"<B>"), MarkupSchemeTagSets{});
    EXPECT_NE(*tags.FindTagEntry(u"<B>"), MarkupSchemeTagSets{});
    EXPECT_EQ(filled.Tags().size(), tags.Tags().size());
}

}  // namespace
}  // namespace mv
