// The add-in's walk through a real headless word processor: a document built
// through the office, saved as .docx and opened again from the file, the
// selection translated, saved and reopened once more.
#include <gtest/gtest.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextTableCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>

#include <fstream>
#include <functional>

#include "officeaddins/writer/tests/recording_window.h"
#include "officeaddins/writer/word_module.h"
#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/hosts/office/uno_writer.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::writer {
namespace {

namespace css = com::sun::star;
using namespace std::chrono_literals;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using office::ToOUString;
using office::ToU16;
using rtl::OUString;

using office::Ascii;

// The sequence copies the one property out of the local variable, so returning it is sound.
// Loading, storing and graphic calls that need a single named argument share this helper.
css::uno::Sequence<css::beans::PropertyValue> Properties(const char* name, Any value) {
    css::beans::PropertyValue property;
    property.Name = Ascii(name);
    property.Value = std::move(value);
    return css::uno::Sequence<css::beans::PropertyValue>(&property, 1);
}

// Throws when the object has no property set, so a missing interface surfaces in Checked or
// BuildDocument instead of as an empty reference.
Reference<css::beans::XPropertySet> Props(const Reference<css::uno::XInterface>& object) {
    return Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW);
}

// Writes a document paragraph by paragraph at its end.
class DocumentBuilder {
public:
    // The document doubles as the factory for its own fields, notes and tables, so the same
    // reference is queried for both roles. The cursor starts at the end and is the one insertion
    // point of the builder.
    explicit DocumentBuilder(const Reference<css::text::XTextDocument>& document)
        : text_(document->getText()), factory_(document, UNO_QUERY_THROW) {
        at_ = text_->createTextCursor();
        at_->gotoEnd(false);
    }
    // Inserts text; the cursor returned spans it.
    Reference<css::text::XTextCursor> Add(std::u16string_view text) {
        // With false the text is put in at the cursor without replacing anything, and the cursor
        // ends up behind it. The span below relies on that when it walks back by the text's
        // length.
        text_->insertString(At(), ToOUString(std::u16string(text)), false);
        const Reference<css::text::XTextCursor> span = text_->createTextCursorByRange(At());
        // Length is counted in UTF-16 units and narrowed to 16 bits, so one call can span at most
        // 32767 units.
        span->goLeft(static_cast<sal_Int16>(text.size()), true);
        return span;
    }
    void Content(const Reference<css::text::XTextContent>& content) { text_->insertTextContent(At(), content, false); }
    Reference<css::text::XTextContent> Make(const char* service) {
        return Reference<css::text::XTextContent>(factory_->createInstance(Ascii(service)), UNO_QUERY_THROW);
    }
    // A line break stays inside the paragraph, which Paragraphs later renders as ↵, whereas
    // EndParagraph starts a new entry in its list.
    void LineBreak() { text_->insertControlCharacter(At(), css::text::ControlCharacter::LINE_BREAK, false); }
    void EndParagraph() {
        text_->insertControlCharacter(At(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
    }

private:
    Reference<css::text::XTextRange> At() { return Reference<css::text::XTextRange>(at_, UNO_QUERY_THROW); }
    Reference<css::text::XText> text_;
    Reference<css::lang::XMultiServiceFactory> factory_;
    Reference<css::text::XTextCursor> at_;
};

// Each test gets its own fixture object and with it a fresh office, profile directory and
// recorders, so nothing selected, sent or shown in one test reaches the next. The recorders gather
// across several Run calls within a test, which the message test uses.
class WriterInOffice : public ::testing::Test {
protected:
    // The order is fixed: Prepare may still change how the office starts, the link needs a started
    // office, and the desktop and the application are both made from the context that the link
    // yields.
    void SetUp() override {
        Prepare();
        office_.Start();
        link_ = office_.Connect(180s);  // a busy machine starts offices slowly
        context_ = office::RemoteContext(*link_);
        desktop_ = css::frame::Desktop::create(context_);
        application_ = office::MakeUnoWriterApplication(context_);
    }
    // Goes in reverse order of SetUp: the document is closed while the link still carries calls,
    // then the application and the link are dropped before the office stops. The check covers
    // tests that closed the document themselves or failed before one was loaded.
    void TearDown() override {
        if (document_.is()) Close(document_);
        application_.reset();
        link_.reset();
        office_.Stop();
    }

    // Before the office starts.
    virtual void Prepare() {}

    // Serves both a factory URL, which gives a new empty document, and a file URL. The "_blank"
    // target opens a new frame, and so a controller, which Select and TextBeforeCaret depend on.
    Reference<css::text::XTextDocument> Load(const std::string& url) {
        css::uno::Sequence<css::beans::PropertyValue> none;
        return Reference<css::text::XTextDocument>(
            desktop_->loadComponentFromURL(Ascii(url.c_str()), Ascii("_blank"), 0, none), UNO_QUERY_THROW);
    }
    // Takes the reference itself, not a copy, so that clearing it marks the document as gone and
    // TearDown does not close it a second time.
    void Close(Reference<css::text::XTextDocument>& document) {
        Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
        document.clear();
    }
    // Saves as .docx, closes and opens the file again.
    void SaveAndReopen() {
        const std::string url = office::FileUrl(temp_ / "document.docx");
        // The filter name is what makes the file a .docx; storeToURL writes a copy and leaves the
        // open document's own location alone. Cursors, tables and views fetched before this call
        // belong to the closed document and have to be fetched again afterwards.
        Reference<css::frame::XStorable>(document_, UNO_QUERY_THROW)
            ->storeToURL(Ascii(url.c_str()), Properties("FilterName", Any(Ascii("MS Word 2007 XML"))));
        Close(document_);
        document_ = Load(url);
    }

    // The paragraphs of the body, marks spelled out as the fake's.
    std::vector<std::u16string> Paragraphs() {
        // Walks the body element by element and each paragraph portion by portion. A page field
        // becomes [P], another field [F], a footnote [N], a frame or inline picture [O], and a
        // whole table the single entry <table>. Portions of other types, such as comments, add
        // nothing.
        std::vector<std::u16string> paragraphs;
        auto elements = Reference<css::container::XEnumerationAccess>(document_->getText(), UNO_QUERY_THROW)->createEnumeration();
        while (elements->hasMoreElements()) {
            Reference<css::uno::XInterface> element(elements->nextElement(), UNO_QUERY_THROW);
            // This query does not throw, because an element that is no paragraph may have no
            // portions to enumerate. The reference is used only after the service check below has
            // passed.
            Reference<css::container::XEnumerationAccess> paragraph(element, UNO_QUERY);
            if (!Reference<css::lang::XServiceInfo>(element, UNO_QUERY_THROW)->supportsService(Ascii("com.sun.star.text.Paragraph"))) {
                paragraphs.push_back(u"<table>");
                continue;
            }
            std::u16string rendered;
            auto portions = paragraph->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY_THROW);
                OUString type;
                Props(portion)->getPropertyValue(Ascii("TextPortionType")) >>= type;
                if (type == "Text") {
                    std::u16string text = ToU16(Reference<css::text::XTextRange>(portion, UNO_QUERY_THROW)->getString());
                    // The office returns a line break inside a paragraph as a newline; it is
                    // spelled ↵ so that it shows in expected strings and in failure output.
                    for (char16_t c : text) rendered += c == u'\n' ? std::u16string(u"↵") : std::u16string(1, c);
                } else if (type == "TextField") {
                    // The portion only says that it is a field; the kind has to be asked of the
                    // field object held in its TextField property.
                    Reference<css::lang::XServiceInfo> field(Props(portion)->getPropertyValue(Ascii("TextField")), UNO_QUERY_THROW);
                    rendered += field->supportsService(Ascii("com.sun.star.text.TextField.PageNumber")) ? u"[P]" : u"[F]";
                } else if (type == "Footnote") {
                    rendered += u"[N]";
                } else if (type == "Frame") {
                    rendered += u"[O]";
                }
            }
            paragraphs.push_back(rendered);
        }
        return paragraphs;
    }

    // `count` characters from `offset` of paragraph `index`.
    Reference<css::text::XTextCursor> Characters(int index, int offset, int count) {
        // Positions are cursor steps, not characters of the rendered string: a field or an anchor
        // is one step, though Paragraphs prints it as three characters. Return values of the moves
        // are ignored, so an index or offset past the end goes unnoticed.
        Reference<css::text::XTextCursor> cursor = document_->getText()->createTextCursor();
        Reference<css::text::XParagraphCursor> paragraphs(cursor, UNO_QUERY_THROW);
        cursor->gotoStart(false);
        for (int i = 0; i < index; ++i) paragraphs->gotoNextParagraph(false);
        cursor->goRight(static_cast<sal_Int16>(offset), false);
        // Only this last move extends the selection; a count of 0 therefore gives a collapsed
        // cursor at the offset, as the protected section test uses.
        cursor->goRight(static_cast<sal_Int16>(count), true);
        return cursor;
    }
    // Reads a single character, so the value cannot be ambiguous across differently formatted
    // runs. Callers extract it with >>=, which leaves their variable as it was when the type does
    // not fit, hence their starting values that would fail the expectation.
    Any CharacterProperty(int index, int offset, const char* name) {
        return Props(Characters(index, offset, 1))->getPropertyValue(Ascii(name));
    }

    // Selects from the start of paragraph `first` to the end of paragraph `last`.
    void SelectParagraphs(int first, int last) {
        Reference<css::text::XTextCursor> cursor = document_->getText()->createTextCursor();
        Reference<css::text::XParagraphCursor> paragraphs(cursor, UNO_QUERY_THROW);
        cursor->gotoStart(false);
        for (int i = 0; i < first; ++i) paragraphs->gotoNextParagraph(false);
        // The moves up to here leave the anchor at the start of the first paragraph; from here
        // they stretch the selection. SelectParagraphs(0, 6) makes six such moves and covers seven
        // paragraphs, and equal arguments cover just one.
        for (int i = first; i < last; ++i) paragraphs->gotoNextParagraph(true);
        paragraphs->gotoEndOfParagraph(true);
        Select(Any(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW)));
    }
    // Goes through the controller, so it needs a document opened in a frame; the comment test,
    // which opens its file without a view, passes a range instead.
    void Select(const Any& what) {
        Reference<css::frame::XModel> model(document_, UNO_QUERY_THROW);
        Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->select(what);
    }
    // The caret's paragraph and offset in it.
    std::u16string TextBeforeCaret() {
        Reference<css::frame::XModel> model(document_, UNO_QUERY_THROW);
        // The cursor is made from the text the view cursor is in, which need not be the body, for
        // example inside a table cell.
        auto view = Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
        Reference<css::text::XTextCursor> cursor = view->getText()->createTextCursorByRange(view->getStart());
        // Extending back to the start of the paragraph makes the string exactly what stands before
        // the caret, so an empty result means that the caret is at a paragraph's start.
        Reference<css::text::XParagraphCursor>(cursor, UNO_QUERY_THROW)->gotoStartOfParagraph(true);
        return ToU16(cursor->getString());
    }

    // A new module is made for each click, so no state is carried over between runs except what
    // window_ and messages_ have recorded.
    void Run(std::int16_t direction, bool bilingual) {
        PiloAddinWordModule module(*application_, window_, messages_);
        module.TranslateClick(direction, bilingual);
    }

    // A small picture file.
    std::string PictureUrl() {
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
            0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
            0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        // The stream is a temporary destroyed at the end of this statement, which flushes and
        // closes the file before its URL is handed to the office.
        std::ofstream(temp_ / "dot.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
        return office::FileUrl(temp_ / "dot.png");
    }

    // The document of the acceptance: one paragraph per case, then a 2 × 2 table.
    void BuildDocument() {
        // FAIL returns from the enclosing function and needs it to be void, so the building itself
        // sits in Build and this wrapper turns an exception's message into a test failure.
        try {
            Build();
        } catch (const css::uno::Exception& e) {
            FAIL() << "building the document: " << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
        }
    }
    // Tests address the cases by position: paragraphs 0 to 7, then the table, then the empty
    // paragraph left behind it. Adding or moving a case shifts these numbers here, in kSource and
    // in the tests.
    void Build() {
        document_ = Load("private:factory/swriter");
        DocumentBuilder b(document_);
        b.Add(u"Hello brave world.");
        b.EndParagraph();
        b.Add(u"Page ");
        // A field with text on both sides. Translation cannot keep its place inside the new text,
        // so the expected result in this paragraph keeps the source on a second line.
        auto page = b.Make("com.sun.star.text.TextField.PageNumber");
        Props(page)->setPropertyValue(Ascii("NumberingType"), Any(sal_Int16(4)));
        b.Content(page);
        b.Add(u" of 3");
        b.EndParagraph();
        b.Add(u"Total ");
        // The same field at the very end of its paragraph, where it can simply stay behind the
        // translation: "Total [P]" becomes "〔Total ＃〕[P]" with no source line.
        auto total = b.Make("com.sun.star.text.TextField.PageNumber");
        Props(total)->setPropertyValue(Ascii("NumberingType"), Any(sal_Int16(4)));
        b.Content(total);
        b.EndParagraph();
        b.Add(u"One");
        b.Content(b.Make("com.sun.star.text.Footnote"));
        b.Add(u" two");
        auto picture = b.Make("com.sun.star.text.TextGraphicObject");
        auto provider = css::graphic::GraphicProvider::create(context_);
        // The office loads the picture itself from the file URL, so the file must already be
        // written when the provider is queried; PictureUrl sees to that.
        Props(picture)->setPropertyValue(Ascii("Graphic"), Any(provider->queryGraphic(Properties("URL", Any(Ascii(PictureUrl().c_str()))))));
        // Anchored as a character, the picture takes a place in the text flow and shows up as a
        // portion between " two" and " three".
        Props(picture)->setPropertyValue(Ascii("AnchorType"), Any(css::text::TextContentAnchorType_AS_CHARACTER));
        b.Content(picture);
        b.Add(u" three");
        b.EndParagraph();
        b.Add(u"Seen secret text.");
        b.EndParagraph();
        // The same bullet stands twice: the first gets a symbol font below and counts as a list
        // mark, the second keeps the text font and must be translated as text.
        b.Add(u"\u25CF\tItem \u25CF");
        b.EndParagraph();
        // Holds a curly apostrophe, an ideographic space, a tab and a line break, the characters
        // whose conversion shows in the text sent: "It's here and\r\nthere".
        b.Add(u"It\u2019s\u3000here\tand");
        b.LineBreak();
        b.Add(u"there");
        b.EndParagraph();
        b.Add(u"Next paragraph.");
        b.EndParagraph();
        auto table = Reference<css::text::XTextTable>(b.Make("com.sun.star.text.TextTable"), UNO_QUERY_THROW);
        // The size has to be set before the table is inserted; the cells are filled only once it
        // is part of the document.
        table->initialize(2, 2);
        b.Content(Reference<css::text::XTextContent>(table, UNO_QUERY_THROW));
        const char* cells[] = {"A1", "B1", "A2", "B2"};
        const char16_t* texts[] = {u"Cell one", u"Cell two", u"Cell three", u"Cell four"};
        for (int i = 0; i < 4; ++i) {
            Reference<css::text::XText>(table->getCellByName(Ascii(cells[i])), UNO_QUERY_THROW)->setString(ToOUString(texts[i]));
        }
        // Formats last, so that no text typed after them takes them on.
        Props(Characters(0, 6, 5))->setPropertyValue(Ascii("CharWeight"), Any(css::awt::FontWeight::BOLD));
        // Seven characters from offset 5 are "secret " with its trailing space, so what remains
        // visible is "Seen text." with a single space.
        Props(Characters(4, 5, 7))->setPropertyValue(Ascii("CharHidden"), Any(true));
        Props(Characters(5, 0, 1))->setPropertyValue(Ascii("CharFontName"), Any(Ascii("OpenSymbol")));
        // The italic covers all 15 characters of the paragraph right after the last one
        // translated, so a format leaking across the boundary would show there.
        Props(Characters(7, 0, 15))->setPropertyValue(Ascii("CharPosture"), Any(css::awt::FontSlant_ITALIC));
        // The tests thus start from a document read from a .docx file, not from the one built in
        // memory.
        SaveAndReopen();
    }

    // Declared before the supervisor, whose profile lies in this directory; the directory is
    // therefore created first and removed only after the supervisor is destroyed.
    mv::testing::TempDir temp_;
    office::OfficeSupervisor office_{temp_ / "profile"};
    // Empty until SetUp connects. Declared after the supervisor, so it is also destroyed before
    // it.
    std::unique_ptr<office::OfficeConnection> link_;
    Reference<css::uno::XComponentContext> context_;
    Reference<css::frame::XDesktop2> desktop_;
    std::unique_ptr<office::WriterApplication> application_;
    Reference<css::text::XTextDocument> document_;
    testing::RecordingWindow window_;
    testing::RecordingMessages messages_;
};

// UNO exceptions of the test's own calls, with their message.
void Checked(const std::function<void()>& body) {
    // Keeps a UNO exception from leaving the test body without its message. A failed ASSERT inside
    // the body returns from the lambda, which ends the test since nothing follows the Checked
    // call.
    try {
        body();
    } catch (const css::uno::Exception& e) {
        FAIL() << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
    }
}

// The built document as Paragraphs renders it after one save and reopen; the first test compares
// against it before translating, so a fault in building is not mistaken for one in translating.
// The last empty entry is the paragraph after the table.
const std::vector<std::u16string> kSource = {
    u"Hello brave world.", u"Page [P] of 3", u"Total [P]", u"One[N] two[O] three", u"Seen secret text.",
    u"\u25CF\tItem \u25CF", u"It\u2019s\u3000here\tand↵there", u"Next paragraph.", u"<table>", u"",
};

// Follows the translation-only mode over paragraphs 0 to 6. The recording window answers with the
// sent text in 〔〕, so the expected paragraphs show what was sent and where it was put.
TEST_F(WriterInOffice, TranslationOnlyTypesOverAndKeepsFieldsNotesAndObjects) {
    Checked([&] {
        BuildDocument();
        ASSERT_EQ(Paragraphs(), kSource);
        SelectParagraphs(0, 6);
        Run(kEnglishToJapanese, false);
        EXPECT_TRUE(messages_.shown.empty());
        // One segment per paragraph. A field is sent as ＃, a note as nothing and a picture as a
        // space, so "One[N] two[O] three" goes out as "One two  three" with two spaces. Hidden
        // text and the symbol-font bullet are left out.
        EXPECT_EQ(window_.sent, (std::vector<std::u16string>{
                                    u"Hello brave world.", u"Page ＃ of 3", u"Total ＃", u"One two  three", u"Seen text.",
                                    u" Item \u25CF", u"It's here and\r\nthere"}));
        EXPECT_EQ(TextBeforeCaret(), u"");
        SaveAndReopen();
        // Paragraphs with something in their middle keep the whole source after 原文：, so the field,
        // note and picture survive there. The others are typed over, and the hidden "secret " goes
        // with the old text.
        EXPECT_EQ(Paragraphs(), (std::vector<std::u16string>{
                                    u"〔Hello brave world.〕", u"〔Page ＃ of 3〕↵原文：Page [P] of 3", u"〔Total ＃〕[P]",
                                    u"〔One two  three〕↵原文：One[N] two[O] three", u"〔Seen text.〕",
                                    u"\u25CF〔 Item \u25CF〕", u"〔It's here and↵there〕", u"Next paragraph.", u"<table>", u""}));
        // The first run's format, nothing leaking into the next paragraph.
        float weight = 0;
        // Offset 7 is the "b" of "brave" in "〔Hello brave world.〕", one further on than in the
        // source because of the bracket. It was bold there and is now normal, as the paragraph's
        // first run was.
        CharacterProperty(0, 7, "CharWeight") >>= weight;
        EXPECT_EQ(weight, css::awt::FontWeight::NORMAL);
        css::awt::FontSlant slant = css::awt::FontSlant_NONE;
        CharacterProperty(7, 0, "CharPosture") >>= slant;
        EXPECT_EQ(slant, css::awt::FontSlant_ITALIC);
        // The Japanese is tagged Japanese, in a Japanese face.
        css::lang::Locale locale;
        CharacterProperty(0, 0, "CharLocaleAsian") >>= locale;
        EXPECT_EQ(rtl::OUStringToOString(locale.Language + "-" + locale.Country, RTL_TEXTENCODING_UTF8).getStr(),
                  std::string("ja-JP"));
        OUString face;
        CharacterProperty(0, 0, "CharFontNameAsian") >>= face;
        // Only the " JP" in the name is checked, so the test does not depend on which Japanese
        // face is chosen.
        EXPECT_TRUE(face.indexOf(" JP") >= 0) << rtl::OUStringToOString(face, RTL_TEXTENCODING_UTF8).getStr();
    });
}

// In this mode the source stays whole and the translation follows after a line break, with a space
// behind it. For "Total [P]" the translation goes in front of the trailing field, giving "Total
// ↵〔Total ＃〕 [P]".
TEST_F(WriterInOffice, BilingualAddsEachTranslationOnANewLineOfItsParagraph) {
    Checked([&] {
        BuildDocument();
        SelectParagraphs(0, 3);
        Run(kJapaneseToEnglish, true);
        EXPECT_EQ(window_.title, u"和英翻訳中(対訳)");
        SaveAndReopen();
        EXPECT_EQ(Paragraphs(), (std::vector<std::u16string>{
                                    u"Hello brave world.↵〔Hello brave world.〕 ", u"Page [P] of 3↵〔Page ＃ of 3〕 ",
                                    u"Total ↵〔Total ＃〕 [P]", u"One[N] two[O] three↵〔One two three〕 ", u"Seen secret text.",
                                    u"\u25CF\tItem \u25CF", u"It\u2019s\u3000here\tand↵there", u"Next paragraph.", u"<table>", u""}));
        float weight = 0;
        // Offset 8 falls on the "a" of the source's "brave", which is still the first line of the
        // paragraph here.
        CharacterProperty(0, 8, "CharWeight") >>= weight;
        EXPECT_EQ(weight, css::awt::FontWeight::BOLD);  // the source keeps its bold
    });
}

// Checks that two selected cells share one window but are sent as two segments, and that cells
// outside the selection stay as they are.
TEST_F(WriterInOffice, CellsOfAColumnAreOneRunEachCellItsOwnSegment) {
    Checked([&] {
        BuildDocument();
        Reference<css::container::XIndexAccess> tables(
            Reference<css::text::XTextTablesSupplier>(document_, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        Reference<css::text::XTextTable> table(tables->getByIndex(0), UNO_QUERY_THROW);
        Reference<css::text::XTextTableCursor> cells = table->createCursorByCellName(Ascii("A1"));
        // The true extends the cell cursor from A1 down to A2, which makes the selection the first
        // column of the 2 × 2 table.
        cells->gotoCellByName(Ascii("A2"), true);
        Select(Any(cells));
        auto document = application_->ActiveDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->SelectionType(), office::WriterSelectionType::Column);
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(window_.sent, (std::vector<std::u16string>{u"Cell one", u"Cell three"}));
        // A single "Create" means the window was made once for the whole column, not once per
        // cell.
        EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "Create"), 1);
        // The table reference is still good because this test does not save and reopen before
        // reading the cells.
        EXPECT_EQ(ToU16(Reference<css::text::XText>(table->getCellByName(Ascii("A2")), UNO_QUERY_THROW)->getString()),
                  u"〔Cell three〕");
        EXPECT_EQ(ToU16(Reference<css::text::XText>(table->getCellByName(Ascii("B2")), UNO_QUERY_THROW)->getString()),
                  u"Cell four");
    });
}

// Runs three clicks that must end in a message: a bare caret, a selected picture and no open
// document. The recorder's order matches the order of the clicks.
TEST_F(WriterInOffice, SelectionsThatCannotBeTranslatedGiveTheirMessage) {
    Checked([&] {
        BuildDocument();
        // The caret.
        SelectParagraphs(0, 0);
        Reference<css::text::XTextCursor> caret = document_->getText()->createTextCursor();
        caret->gotoStart(false);
        // A collapsed range replaces the paragraph selection, leaving just the caret at the start
        // of the document.
        Select(Any(Reference<css::text::XTextRange>(caret, UNO_QUERY_THROW)));
        Run(kEnglishToJapanese, false);
        // The picture.
        Reference<css::container::XIndexAccess> pictures(
            Reference<css::text::XTextGraphicObjectsSupplier>(document_, UNO_QUERY_THROW)->getGraphicObjects(), UNO_QUERY_THROW);
        Select(pictures->getByIndex(0));
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(messages_.shown, (std::vector<std::u16string>{u"翻訳したい文章を選択してください。",
                                                                u"選択されたものは翻訳することができません。"}));
        Close(document_);
        // Cleared so that the next expectation sees only the message for the missing document.
        // Close has emptied document_, so TearDown has nothing left to close.
        messages_.shown.clear();
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(messages_.shown, std::vector<std::u16string>{u"開かれているドキュメントがありません。"});
        // Covers all three clicks: not one of them got as far as touching the translation window.
        EXPECT_TRUE(window_.calls.empty());
    });
}

// The paragraph "Hello brave world." of a file made by make_commented_docx.py
// carries a comment on "brave". A comment shown in a view needs user-interface
// files this headless office lacks (it goes down, as when one is inserted), so
// the file is opened without a view: the comment closes a piece, stays where
// it was in the kept source and keeps its text after saving and reopening.
TEST_F(WriterInOffice, ACommentStaysWhereItWas) {
    Checked([&] {
        // Creates a bare text document and lets it load itself, with no frame or controller
        // involved. Load, SaveAndReopen and the selection helpers are therefore not used in this
        // test.
        const auto open = [&](const std::filesystem::path& file) {
            Reference<css::frame::XLoadable> loadable(
                context_->getServiceManager()->createInstanceWithContext(Ascii("com.sun.star.text.TextDocument"), context_),
                UNO_QUERY_THROW);
            // The document is given both its file and its filter here, where Load would leave the
            // choice of filter to the desktop.
            css::uno::Sequence<css::beans::PropertyValue> arguments(2);
            arguments.getArray()[0].Name = Ascii("URL");
            arguments.getArray()[0].Value <<= Ascii(office::FileUrl(file).c_str());
            arguments.getArray()[1].Name = Ascii("FilterName");
            arguments.getArray()[1].Value <<= Ascii("MS Word 2007 XML");
            loadable->load(arguments);
            return Reference<css::text::XTextDocument>(loadable, UNO_QUERY_THROW);
        };
        // The paragraphs, "|" where a comment is anchored.
        const auto anchored = [](const Reference<css::text::XTextDocument>& document) {
            std::vector<std::u16string> paragraphs;
            auto elements =
                Reference<css::container::XEnumerationAccess>(document->getText(), UNO_QUERY_THROW)->createEnumeration();
            while (elements->hasMoreElements()) {
                auto portions = Reference<css::container::XEnumerationAccess>(elements->nextElement(), UNO_QUERY_THROW)
                                    ->createEnumeration();
                std::u16string text;
                while (portions->hasMoreElements()) {
                    Reference<css::beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY_THROW);
                    rtl::OUString type;
                    portion->getPropertyValue(Ascii("TextPortionType")) >>= type;
                    if (type == "Annotation") text += u'|';
                    if (type == "Text") text += ToU16(Reference<css::text::XTextRange>(portion, UNO_QUERY_THROW)->getString());
                }
                for (char16_t& c : text) if (c == u'\n') c = u'↵';
                paragraphs.push_back(text);
            }
            return paragraphs;
        };
        // Comments are listed among the document's text fields, so other kinds of field are passed
        // over by service name.
        const auto comments = [](const Reference<css::text::XTextDocument>& document) {
            std::vector<std::u16string> texts;
            auto fields = Reference<css::text::XTextFieldsSupplier>(document, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
            while (fields->hasMoreElements()) {
                Reference<css::beans::XPropertySet> field(fields->nextElement(), UNO_QUERY_THROW);
                if (!Reference<css::lang::XServiceInfo>(field, UNO_QUERY_THROW)
                         ->supportsService(Ascii("com.sun.star.text.TextField.Annotation")))
                    continue;
                rtl::OUString content;
                field->getPropertyValue(Ascii("Content")) >>= content;
                texts.push_back(ToU16(content));
            }
            return texts;
        };

        auto document = open(MV_COMMENTED_DOCX);
        EXPECT_EQ(anchored(document), (std::vector<std::u16string>{u"Hello |brave world.", u"Second paragraph."}));
        auto all = document->getText()->createTextCursor();
        // The new cursor stands at the start of the text, so extending it to the end covers the
        // whole document.
        all->gotoEnd(true);
        // The range is made directly from model and cursor, because without a view there is no
        // selection for TranslateClick to read.
        auto range = office::MakeUnoWriterRange(Reference<css::frame::XModel>(document, UNO_QUERY_THROW),
                                                Reference<css::text::XTextRange>(all, UNO_QUERY_THROW));
        PiloAddinWordModule module(*application_, window_, messages_);
        EXPECT_EQ(module.TranslateRange(*range), 1);
        // The comment's anchor leaves no character in the text sent, so the sentence goes out
        // whole.
        EXPECT_EQ(window_.sent, (std::vector<std::u16string>{u"Hello brave world.", u"Second paragraph."}));
        // The commented paragraph keeps its source with the anchor still before "brave"; the
        // second has nothing to preserve and is typed over.
        const std::vector<std::u16string> after = {u"〔Hello brave world.〕↵原文：Hello |brave world.",
                                                   u"〔Second paragraph.〕"};
        EXPECT_EQ(anchored(document), after);

        const std::filesystem::path file = temp_ / "commented.docx";
        Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
            ->storeToURL(Ascii(office::FileUrl(file).c_str()), Properties("FilterName", Any(Ascii("MS Word 2007 XML"))));
        Close(document);
        // Checked again from the saved file, since an anchor or a comment's content could be right
        // in memory and still be lost in the export.
        document = open(file);
        EXPECT_EQ(anchored(document), after);
        EXPECT_EQ(comments(document), std::vector<std::u16string>{u"Check this."});
        // This document is a local that TearDown knows nothing of, so the test closes it here.
        Close(document);
    });
}

// The run fails midway on purpose: paragraphs before the protected one stay translated, the
// protected one and those after it stay as they were, and window and view are put back in order.
TEST_F(WriterInOffice, AProtectedSectionStopsTheRunWithTheGeneralMessage) {
    Checked([&] {
        BuildDocument();
        // The third paragraph in a protected section.
        Reference<css::text::XTextContent> section(
            Reference<css::lang::XMultiServiceFactory>(document_, UNO_QUERY_THROW)
                ->createInstance(Ascii("com.sun.star.text.TextSection")),
            UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> third = Characters(2, 0, 0);
        Reference<css::text::XParagraphCursor>(third, UNO_QUERY_THROW)->gotoEndOfParagraph(true);
        // The true makes the section absorb the range, so it encloses the third paragraph instead
        // of being inserted next to it. Protection is switched on only afterwards.
        document_->getText()->insertTextContent(Reference<css::text::XTextRange>(third, UNO_QUERY_THROW), section, true);
        Props(section)->setPropertyValue(Ascii("IsProtected"), Any(true));
        Reference<css::frame::XModel> model(document_, UNO_QUERY_THROW);
        auto view = Reference<css::view::XViewSettingsSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->getViewSettings();
        // Set to false beforehand so that the test can tell whether the view has this setting
        // again after the failed run.
        view->setPropertyValue(Ascii("ShowNonprintingCharacters"), Any(false));

        SelectParagraphs(0, 3);
        Run(kEnglishToJapanese, false);
        EXPECT_EQ(messages_.shown, std::vector<std::u16string>{u"翻訳処理中にエラーが発生しました。処理を中断します。"});
        const std::vector<std::u16string> paragraphs = Paragraphs();
        // Stops here if paragraphs are missing, because the indexes below would run past the end
        // of the vector.
        ASSERT_GE(paragraphs.size(), 4u);
        EXPECT_EQ(paragraphs[0], u"〔Hello brave world.〕");
        EXPECT_EQ(paragraphs[2], u"Total [P]");
        EXPECT_EQ(paragraphs[3], u"One[N] two[O] three");
        // Starts as true, so a property that cannot be read fails the expectation instead of
        // passing it.
        bool shown = true;
        view->getPropertyValue(Ascii("ShowNonprintingCharacters")) >>= shown;
        EXPECT_FALSE(shown);
        // The window must be released even though the run broke off with an error.
        EXPECT_EQ(window_.calls.back(), "Release");
        // The office still answers.
        EXPECT_TRUE(application_->HasDocuments());
    });
}

// The test extension's component runs the click inside the office, as the
// toolbar's command does.
class WriterRunInOffice : public WriterInOffice {
protected:
    // Called by SetUp before the office starts: the extension has to be registered by then, and
    // the log path has to be in the environment that the office process takes over from this one.
    void Prepare() override {
        office_.AddExtension(MV_WRITER_RUN_OXT);
        ::setenv("MV_WRITER_RUN_LOG", (temp_ / "run.log").c_str(), 1);
    }
    // The component works in the office's process, so window_ and messages_ record nothing here;
    // this file is the test's only view of what was shown and sent.
    std::string RunLog() { return mv::testing::ReadFile(temp_ / "run.log"); }
};

TEST_F(WriterRunInOffice, ACommandDispatchedInTheWindowTranslatesTheSelectionInsideTheOffice) {
    Checked([&] {
        BuildDocument();
        SelectParagraphs(0, 2);
        std::unique_ptr<office::Document> active = link_->application().ActiveDocument();
        ASSERT_NE(active, nullptr);
        // The log and the caret are read right after this call, so the test counts on the dispatch
        // returning only when the translation is done.
        active->Dispatch(u"service:mv.test.WriterRun?E");
        // One line per event, name and value parted by a tab: the window's title first, then the
        // three segments of paragraphs 0 to 2 in document order.
        EXPECT_EQ(RunLog(), "title\t英和翻訳中(訳文のみ)\nsent\tHello brave world.\nsent\tPage ＃ of 3\nsent\tTotal ＃\n");
        EXPECT_EQ(TextBeforeCaret(), u"");
        SaveAndReopen();
        const std::vector<std::u16string> paragraphs = Paragraphs();
        ASSERT_GE(paragraphs.size(), 4u);
        EXPECT_EQ(paragraphs[0], u"〔Hello brave world.〕");
        EXPECT_EQ(paragraphs[1], u"〔Page ＃ of 3〕↵原文：Page [P] of 3");
        EXPECT_EQ(paragraphs[2], u"〔Total ＃〕[P]");
        // The paragraph after the selection has to come through the run and the save unchanged.
        EXPECT_EQ(paragraphs[3], u"One[N] two[O] three");
    });
}

}  // namespace
}  // namespace mv::officeaddins::writer
