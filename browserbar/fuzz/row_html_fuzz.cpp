// libFuzzer target: rows built from arbitrary sentence texts and word-entry
// arrays must read back, cell by cell, as the sentences they were given
// (line ends aside): no text of a selection ever becomes markup.

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "browserbar/row_html.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"

namespace {

using namespace mv;
using namespace mv::browserbar;

// Characters that matter to markup, blanks, line ends and Japanese.
constexpr char16_t kAlphabet[] = u"ab <>&\"';#=/-x\r\n\t\u3000猫が眠る。";
// The minus one leaves out the literal's terminating null, so no index below this size can put a
// NUL into a text and cut it short when it is read back as a C string.
constexpr std::size_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0] - 1;

// A cursor over the fuzzer's bytes, shared by the functions below, so the order of their draws
// fixes what an input means. Past the end Next returns 0, which makes the remaining lengths and
// counts 0, and even an empty input still yields a complete record.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

// One byte gives the length, 0 to 47, then one byte picks each character: a length byte of 50
// gives two characters.
std::u16string Text(Input& in) {
    const std::size_t length = in.Next() % 48;
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(kAlphabet[in.Next() % kAlphabetSize]);
    return text;
}

// Fills a one-dimensional, zero-based array, also for an empty list. The VARIANT owns the array
// afterwards, and the VariantClear in Links frees it.
void PutNumbers(VARIANT& value, const std::vector<std::uint32_t>& numbers) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(numbers.size()));
    for (LONG i = 0; i < static_cast<LONG>(numbers.size()); ++i) {
        std::uint32_t number = numbers[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &number);
    }
    V_VT(&value) = VT_ARRAY | VT_UI4;
    V_ARRAY(&value) = array;
}

std::vector<DictSourceInfo> Links(Input& in, std::size_t sourceLength, std::size_t targetLength) {
    std::vector<std::uint32_t> columns[kWordEntryArrayCount];
    const std::size_t entries = in.Next() % 6;
    for (std::size_t k = 0; k < entries; ++k) {
        columns[0].push_back(in.Next());
        columns[1].push_back(in.Next());
    }
    for (int side = 0; side < 2; ++side) {
        const std::size_t words = in.Next() % 8;
        for (std::size_t w = 0; w < words; ++w) {
            // Side 0 fills columns 2 to 5 and side 1 columns 6 to 9, so the four columns of a side
            // start out equally long. Values reach 55, beyond the longest text of 47.
            for (int c = 0; c < 4; ++c) columns[2 + side * 4 + c].push_back(in.Next() % 56);
        }
    }
    // Now and then one array one element short.
    const std::uint8_t broken = in.Next();
    // A byte at or above the array count leaves the columns as they are, and an empty column has
    // nothing to lose.
    if (broken < kWordEntryArrayCount && !columns[broken].empty()) columns[broken].pop_back();

    VARIANT arrays[kWordEntryArrayCount];
    for (int i = 0; i < kWordEntryArrayCount; ++i) {
        VariantInit(&arrays[i]);
        PutNumbers(arrays[i], columns[i]);
    }
    std::vector<DictSourceInfo> links;
    try {
        // A throw is an accepted outcome: the row is then built without links. The arrays are
        // cleared after the try block, so both ways release them.
        links = DecodeWordLinks(arrays);
    } catch (...) {
        links.clear();
    }
    for (VARIANT& value : arrays) VariantClear(&value);
    std::erase_if(links, [&](const DictSourceInfo& link) { return !LinkFits(link, sourceLength, targetLength); });
    return links;
}

std::string WithoutLineEnds(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const int layout = in.Next() % 4;
    SentenceRecord record;
    record.source = Text(in);
    record.target = Text(in);
    record.links = Links(in, record.source.size(), record.target.size());

    std::u16string row;
    // The second font name holds a double quote and an apostrophe, so text placed in attributes is
    // tried as well as cell text.
    AppendRowHtml(row, record, in.Next(), layout, {u"Serif", u"10"}, {u"Ser\"if'", u"12"});
    const std::string html = "<html><body><table>" + ToNarrow(row, CP_UTF8) + "</table></body></html>";
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!document) std::abort();
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    // The nodes come in document order, which the comparison with source first and target second
    // relies on.
    xmlXPathObjectPtr cells = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//td/div"), context);
    std::vector<std::string> texts;
    if (cells && cells->nodesetval) {
        for (int i = 0; i < cells->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(cells->nodesetval->nodeTab[i]);
            texts.push_back(WithoutLineEnds(reinterpret_cast<const char*>(text)));
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(cells);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);

    std::vector<std::string> expected;
    if (layout != kTranslationOnly) expected.push_back(WithoutLineEnds(ToNarrow(record.source, CP_UTF8)));
    if (layout != kSourceOnly) expected.push_back(WithoutLineEnds(ToNarrow(record.target, CP_UTF8)));
    // Comparing whole lists checks the number of cells too, so text that turned into an extra cell
    // or vanished from one ends in abort, which libFuzzer reports as a crash.
    if (texts != expected) std::abort();
    return 0;
}
