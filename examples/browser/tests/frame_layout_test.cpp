// Where the browser's window opens, and the example texts it copies.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QMimeData>

#include "examples/browser/browser_process.h"
#include "examples/browser/program/browser_frame_layout.h"
#include "examples/browser/view/example_clipboard.h"
#include "platform/win32/codepage.h"

namespace mv::examples {
namespace {

using applet::FrameRect;

// Rectangles are left, top, right and bottom edges. With nothing stored, the window starts at the
// work area's left edge, 100 under its top: 30 + 100 = 130. Stacked it is 500 by 700, side by side
// 600 by 500.
TEST(BrowserFrameLayout, TheWindowOpensOnTheWorkArea) {
    const FrameRect work{0, 30, 1280, 1000};
    const struct {
        const char* name;
        bool stacked;
        std::optional<FrameRect> stored;
        FrameRect expected;
    } cases[] = {
        {"first start, stacked", true, std::nullopt, {0, 130, 500, 830}},
        {"first start, side by side", false, std::nullopt, {0, 130, 600, 630}},
        {"stored and inside", true, FrameRect{100, 200, 700, 900}, {100, 200, 700, 900}},
        {"stored right of the work area", true, FrameRect{1300, 200, 1800, 900}, {0, 130, 1280, 900}},
        {"stored below the work area", false, FrameRect{100, 1000, 700, 1400}, {0, 130, 700, 1000}},
        {"stored reaching past the corner", true, FrameRect{900, 500, 1500, 1200}, {900, 500, 1280, 1000}},
    };
    // A stored corner on or past the right or bottom edge sends left and top back to 0 and 130,
    // while right and bottom are kept and only clipped: 1300, 200, 1800, 900 becomes 0, 130, 1280,
    // 900. A top of exactly 1000 already counts as below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceBrowserWindow(work, c.stacked, c.stored), c.expected);
    }
}

// The plain text joins both languages with one extra line end, so a Japanese text that ends in its
// own shows a blank line. The labelled texts put a label before each Japanese line and before the
// English, and an empty language leaves out its label and separator.
TEST(ExampleClipboard, TheThreeTextsAreComposedByteForByte) {
    const struct {
        const char* name;
        const char* japanese;
        const char* english;
        const char* plain;
        const char* japaneseFirst;
        const char* englishFirst;
    } cases[] = {
        {"Japanese ending in a line end, then English", "\x82\xa0\r\n", "Hi", "\x82\xa0\r\n\r\nHi",
         "\x98\x61\x95\xB6\x81\x46\x82\xa0\r\n\r\n\x89\x70\x95\xB6\x81\x46Hi",
         "\x89\x70\x95\xB6\x81\x46Hi\r\n\x98\x61\x95\xB6\x81\x46\x82\xa0\r\n"},
        {"no Japanese: only the English", "", "Hi", "Hi", "\x89\x70\x95\xB6\x81\x46Hi", "\x89\x70\x95\xB6\x81\x46Hi"},
        {"two Japanese lines are each labelled", "\x82\xa0\r\n\x82\xa2\r\n", "", "\x82\xa0\r\n\x82\xa2\r\n",
         "\x98\x61\x95\xB6\x81\x46\x82\xa0\r\n\x98\x61\x95\xB6\x81\x46\x82\xa2\r\n",
         "\x98\x61\x95\xB6\x81\x46\x82\xa0\r\n\x98\x61\x95\xB6\x81\x46\x82\xa2\r\n"},
        {"nothing", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document keeps the texts as UTF-8.
        const auto utf8 = [](const char* cp932) {
            return QString::fromStdU16String(ToWide(cp932, CP_SJIS)).toStdString();
        };
        // The composer turns UTF-8 back into code page 932, so the results compare byte for byte
        // with the literals above.
        const ExampleClipboardTexts texts = ComposeExampleClipboardTexts(utf8(c.japanese), utf8(c.english));
        EXPECT_EQ(texts.plain, c.plain);
        EXPECT_EQ(texts.japaneseFirst, c.japaneseFirst);
        EXPECT_EQ(texts.englishFirst, c.englishFirst);
    }
    // Empty texts offer none of the three formats.
    const std::unique_ptr<QMimeData> empty(CreateExampleDataSource("", ""));
    EXPECT_TRUE(empty->formats().isEmpty());
    // The line end in the text and the joining one both arrive as a bare LF in the Unicode text.
    const std::unique_ptr<QMimeData> both(CreateExampleDataSource("あ\r\n", "Hi"));
    EXPECT_EQ(both->text().toStdString(), "あ\n\nHi");
    // The private formats carry their terminating NUL as part of the data.
    EXPECT_EQ(both->data(QString::fromStdString(ClipboardMimeType(kTWClipboardFormat))).back(), '\0');
    EXPECT_TRUE(both->hasFormat(QString::fromStdString(ClipboardMimeType(kTQClipboardFormat))));
}

}  // namespace
}  // namespace mv::examples
