// The whole road inside a real headless office: the word processor's
// translation button creates the stand-in window in its own process, which
// translates through the helper with the real engine, and the translation
// replaces the selection.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <filesystem>
#include <iostream>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/load_behavior.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// Looks for a code unit in the hiragana and katakana blocks (3040 to 30ff) or among the common CJK
// ideographs (4e00 to 9fff). One hit is enough, so this shows that Japanese arrived, not that the
// whole text is Japanese.
bool HasJapanese(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff)) return true;
    return false;
}

TEST(TransWindowInOffice, TheTranslationButtonTranslatesTheSelectionThroughTheWindowsProgram) {
    // The window's program is started by the office and draws without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Registration comes before the office starts, since COM finds the window, the engine and the
    // helper through what these runs write. A failure here stops the test early and names the
    // program.
    for (const char* program : {"PiloTransWindow", "PiloEngine", "PiloEJTransPref"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram(program, {"/RegServer"})) << program;
    // Libraries can't be run themselves, so mvregsvr loads and registers them.
    for (const char* library : {"libTenzoEngineLocator.so", "libTenzoHelper.so"})
        ASSERT_EQ(0, mv::testing::RunBuiltProgram("mvregsvr", {mv::testing::BuiltFile(library)})) << library;
    testing::WriteLoadBehavior(AddinHost::Word, 3);
    // Declared before the office, so it is destroyed after it and the profile folder outlives the
    // process that uses it.
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_PILO_OFFICE_ADDINS_OXT);
    office.Start();
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        auto context = office::RemoteContext(*link);
        Reference<css::text::XTextDocument> document(
            css::frame::Desktop::create(context)->loadComponentFromURL(
                rtl::OUString::createFromAscii("private:factory/swriter"), rtl::OUString::createFromAscii("_blank"),
                0, {}),
            UNO_QUERY_THROW);
        auto text = document->getText();
        text->insertString(text->getEnd(), office::ToOUString(u"This is a pen."), false);
        // The selection is made as a user would have it: a cursor is stretched from the start to
        // the end of the text and passed to the document's controller, because the add-in works on
        // the view's selection and not on a range handed to it.
        auto cursor = text->createTextCursor();
        cursor->gotoStart(false);
        cursor->gotoEnd(true);
        Reference<css::view::XSelectionSupplier>(
            Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW)
            ->select(css::uno::Any(Reference<css::text::XTextRange>(cursor, UNO_QUERY_THROW)));

        auto active = link->application().ActiveDocument();
        ASSERT_TRUE(active);
        // The output mode is set before the translation is asked for. It means "translation only",
        // which is why the English must be gone afterwards.
        active->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode=訳のみ");
        active->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
        // Read straight after the dispatch without any wait, so the test relies on Dispatch
        // returning only when the selection has been replaced.
        const std::u16string after = office::ToU16(text->getString());
        EXPECT_TRUE(HasJapanese(after)) << ToNarrow(after, CP_UTF8);
        // Japanese alone would also be found in a bilingual result; the missing "pen" shows that
        // the source was replaced.
        EXPECT_EQ(std::u16string::npos, after.find(u"pen")) << ToNarrow(after, CP_UTF8);
        // An empty log means that the add-in reported nothing on the way, even if the text came
        // out right.
        EXPECT_EQ("", log.Log());
        Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
    } catch (const css::uno::Exception& error) {
        FAIL() << ToNarrow(office::ToU16(error.Message), CP_UTF8);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    // Printed while the temporary profile still exists; the log goes away with the folder.
    if (::testing::Test::HasFailure() && std::filesystem::exists(temp / "profile" / "office.log"))
        std::cerr << "office.log:\n" << mv::testing::ReadFile(temp / "profile" / "office.log") << "\n";
    office.Stop();
}

}  // namespace
}  // namespace mv::officeaddins
