// Rows of the result table against text written by hand, and read back by
// an HTML parser.

#include "browserbar/row_html.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include "platform/win32/codepage.h"

namespace mv::browserbar {
namespace {

// Every link gets the same dictionary numbers, since these tests vary nothing but the spans. A
// link may hold several spans on either side, or none.
DictSourceInfo Link(std::vector<TextRange> source, std::vector<TextRange> target) {
    return DictSourceInfo(source, target, SharedWordEntryInfo{1, 1, 0, 0});
}

// "The cat sleeps." / "猫が眠る。", cat ↔ 猫 and sleeps ↔ 眠る.
SentenceRecord CatSleeps() {
    // A span is a start and a length in UTF-16 units of the plain sentence. {4, 3} is "cat" and
    // {8, 6} is "sleeps"; on the Japanese side {0, 1} is 猫 and {2, 2} is 眠る.
    return {u"The cat sleeps.", u"猫が眠る。", {Link({{4, 3}}, {{0, 1}}), Link({{8, 6}}, {{2, 2}})}};
}

// The size is passed as text and written with one decimal, so "10" appears in the row as 10.0pt.
const CellFont kSource{u"E", u"10"};
const CellFont kTarget{u"F", u"12"};

TEST(RowHtml, RowsOfEachLayout) {
    const std::u16string source =
        u"The <label id='0'>cat</label> <label id='1'>sleeps</label>.";
    const std::u16string target = u"<label id='0'>猫</label>が<label id='1'>眠る</label>。";
    // Both style strings carry the ">" that ends the td tag, so the expected rows below go
    // straight on with the cell's div.
    const std::u16string targetStyle = u"STYLE='font-family:\"F\";font-size:12.0pt;'>";
    const std::u16string sourceStyle = u"STYLE='font-family:\"E\";font-size:10.0pt;'>";
    struct Case {
        int layout;
        long row;
        std::u16string html;
    };
    // Layout 0 puts the source above the target in two tr elements under one number cell with
    // rowspan 2, and both tr elements share the id. Layout 1 sets them side by side, 2 shows the
    // source alone and 3 the target alone. Ids count from 0 while the visible number and tabindex
    // count from 1, so row 9 reads S9 and SRC9 but shows 10.
    const std::vector<Case> cases = {
        {0, 2,
         u"<tbody id='G'><tr id='S2'><th rowspan='2'><div>3</div></th><td id='E' class='IlSrc' " + sourceStyle +
             u"<div id='SRC2' contentEditable=true tabindex='3'>" + source + u"</div></td></tr><tr id='S2'>" +
             u"<td id='J' class='IlTrg' " + targetStyle + u"<div>" + target + u"</div></td></tr></tbody>"},
        {1, 0,
         u"<tbody id='G'><tr id='S0'><th rowspan='1'><div>1</div></th><td id='E' class='SsSrc' " + sourceStyle +
             u"<div id='SRC0' contentEditable=true tabindex='1'>" + source + u"</div></td>" +
             u"<td id='J' class='SsTrg' " + targetStyle + u"<div>" + target + u"</div></td></tr></tbody>"},
        {2, 9,
         u"<tbody id='G'><tr id='S9'><th rowspan='1'><div>10</div></th><td id='E' class='IlSrc' " + sourceStyle +
             u"<div id='SRC9' contentEditable=true tabindex='10'>" + source + u"</div></td></tr></tbody>"},
        {3, 0,
         u"<tbody id='G'><tr id='S0'><th rowspan='1'><div>1</div></th><td id='J' class='IlTrg' " + targetStyle +
             u"<div>" + target + u"</div></td></tr></tbody>"},
    };
    for (const Case& c : cases) {
        std::u16string html;
        AppendRowHtml(html, CatSleeps(), c.row, c.layout, kSource, kTarget);
        EXPECT_EQ(c.html, html) << "layout " << c.layout;
    }

    // Without its second link the word 眠る must come out as plain text, while 猫 keeps label 0.
    SentenceRecord one = CatSleeps();
    one.links.pop_back();
    std::u16string html;
    AppendRowHtml(html, one, 0, 3, kSource, kTarget);
    EXPECT_EQ(u"<tbody id='G'><tr id='S0'><th rowspan='1'><div>1</div></th><td id='J' class='IlTrg' "
              u"STYLE='font-family:\"F\";font-size:12.0pt;'><div><label id='0'>猫</label>が眠る。</div></td>"
              u"</tr></tbody>",
              html);

    // The column count includes the number cell: 3 for number, source and target side by side, 2
    // for the other layouts, where a tr holds one text cell at most.
    EXPECT_EQ(u"<table cols=1>", TableOpeningTag(0));
    EXPECT_EQ(u"<table cols=3>", TableOpeningTag(1));
    EXPECT_EQ(u"<table cols=2>", TableOpeningTag(2));
    EXPECT_EQ(u"<table cols=2>", TableOpeningTag(3));
}

TEST(RowHtml, LabelsOfTouchingAndMissingWords) {
    struct Case {
        const char* name;
        SentenceRecord record;
        std::u16string source;
        std::u16string target;
    };
    // Where one label ends and another starts at the same position, the end tag must come first;
    // where two start together, the longer one opens first so that the tags nest. A link with an
    // unusable first span loses its label on both sides, even if a later span is good, as {0, 1}
    // is after the empty {0, 0}. Spans count the raw text, before escaping: {7, 4} finds "grew"
    // although "&" and "<" have grown into entities by then.
    const std::vector<Case> cases = {
        {"two words sharing a boundary",
         {u"catdog", u"猫犬", {Link({{0, 3}}, {{0, 1}}), Link({{3, 3}}, {{1, 1}})}},
         u"<label id='0'>cat</label><label id='1'>dog</label>",
         u"<label id='0'>猫</label><label id='1'>犬</label>"},
        {"two starts at one position",
         {u"catdog", u"猫犬", {Link({{0, 3}}, {{0, 1}}), Link({{0, 6}}, {{0, 2}})}},
         u"<label id='1'><label id='0'>cat</label>dog</label>",
         u"<label id='1'><label id='0'>猫</label>犬</label>"},
        {"a first target span that is empty",
         {u"cat", u"猫", {Link({{0, 3}}, {{0, 0}, {0, 1}})}}, u"cat", u"猫"},
        {"no source span", {u"cat", u"猫", {Link({}, {{0, 1}})}}, u"cat", u"猫"},
        {"a first span past its text", {u"cat", u"猫", {Link({{0, 3}}, {{0, 2}})}}, u"cat", u"猫"},
        {"markup in the selection",
         {u"R&D <b>grew</b>", u"R&D が\"伸びた'", {Link({{7, 4}}, {{6, 3}})}},
         u"R&amp;D &lt;b&gt;<label id='0'>grew</label>&lt;/b&gt;",
         u"R&amp;D が&quot;<label id='0'>伸びた</label>&#39;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.source, MarkedText(c.record, true)) << c.name;
        EXPECT_EQ(c.target, MarkedText(c.record, false)) << c.name;
    }

    std::u16string html;
    // The font family is escaped like the sentences. The STYLE attribute stands in single quotes,
    // so an unescaped apostrophe in the name would end it early.
    AppendRowHtml(html, {u"a", u"b", {}}, 0, 3, kSource, {u"<x'\"&>", u"9"});
    EXPECT_NE(std::u16string::npos, html.find(u"font-family:\"&lt;x&#39;&quot;&amp;&gt;\";font-size:9.0pt;"));
}

// The texts of the row's cells as an HTML parser reads them.
std::vector<std::string> CellTexts(const std::u16string& row) {
    // A row is a bare tbody, so it is wrapped in a whole document before parsing. Bytes and
    // declared encoding are both UTF-8; otherwise the Japanese text would not compare equal.
    const std::string html = "<html><body><table>" + ToNarrow(row, CP_UTF8) + "</table></body></html>";
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    std::vector<std::string> texts;
    if (!document) return texts;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    // The path takes divs directly under td, which leaves out the row number, whose div sits under
    // th.
    xmlXPathObjectPtr cells = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//td/div"), context);
    if (cells && cells->nodesetval) {
        for (int i = 0; i < cells->nodesetval->nodeNr; ++i) {
            // The content is the joined text of the div and its labels with the entities resolved,
            // which is the sentence as a reader sees it. The caller owns the returned string and
            // frees it with xmlFree.
            xmlChar* text = xmlNodeGetContent(cells->nodesetval->nodeTab[i]);
            texts.emplace_back(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    // The node set points into the document's tree, so the document is freed last.
    xmlXPathFreeObject(cells);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return texts;
}

TEST(RowHtml, AParserReadsEachCellBackAsItsSentence) {
    // Written unescaped, the source would close its own cell and open a script element. The
    // target's "&amp;" is five characters of plain text and must read back as five, not as one
    // "&". The links run against text order and cover markup characters as well: {3, 3} is "a<b"
    // and {0, 3} is "<b>".
    const SentenceRecord record{u"if a<b && c>d then \"x\" or 'y' </div></td><script>", u"<b>太字</b>&amp;",
                                {Link({{3, 3}}, {{3, 2}}), Link({{0, 2}}, {{0, 3}})}};
    std::u16string row;
    AppendRowHtml(row, record, 0, kInterlinear, kSource, kTarget);
    EXPECT_EQ((std::vector<std::string>{ToNarrow(record.source, CP_UTF8), ToNarrow(record.target, CP_UTF8)}),
              CellTexts(row));
}

}  // namespace
}  // namespace mv::browserbar
