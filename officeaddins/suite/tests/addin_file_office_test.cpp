// The add-in file as the add-in manager uses it: libPiloWord.so registers its
// designer and the package beside it into the office profile, and the office
// started on that profile translates from the toolbar's command.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/package/designer_host.h"
#include "officeaddins/suite/tests/echo_window.h"
#include "platform/hosts/office/office_profile.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// Runs one designer's add-in file through its full round: register into an empty profile,
// translate a selection in a live office, unregister. Each entry call opens and closes the
// library, so nothing stays loaded in the test between the two, and a library or entry that cannot
// be found gives E_FAIL. The document is built and read over UNO directly, while the designer is
// reached only by dispatched commands, so the text itself shows what the designer did.
HRESULT CallEntry(const char* library, const char* entry) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return E_FAIL;
    auto function = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
    const HRESULT hr = function ? function() : E_FAIL;
    dlclose(handle);
    return hr;
}

TEST(AddinFileInOffice, TheWriterAddinFileRegistersItsDesignerAndTheOfficeTranslates) {
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    const std::filesystem::path profile = temp / "profile";
    setenv("MV_OFFICE_PROFILE", profile.c_str(), 1);
    // An echo window answers in place of a translation program, which makes the result
    // predictable: "Hello world." comes back in 〔〕 brackets.
    testing::RegisterEchoWindows(MV_ECHO_WINDOW);
    setenv("MV_ECHO_WINDOW_CALLS", (temp / "calls").c_str(), 1);

    ASSERT_EQ(CallEntry(MV_WORD_ADDIN_FILE, "DllRegisterServer"), S_OK) << log.Log();
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), kLoadAtStartup);
    EXPECT_TRUE(office::ExtensionInProfile(profile, "mv.officeaddins.PiloOfficeAddins"));
    {
        office::OfficeSupervisor office(profile);
        office.Start();
        try {
            auto link = office.Connect(office::kOfficeStartLimit);
            // The UNO context of the connected office, through which the test handles the document
            // without the designer's help.
            auto context = office::RemoteContext(*link);
            Reference<css::text::XTextDocument> document(
                css::frame::Desktop::create(context)->loadComponentFromURL(
                    rtl::OUString::createFromAscii("private:factory/swriter"), rtl::OUString::createFromAscii("_blank"),
                    0, {}),
                UNO_QUERY_THROW);
            document->getText()->setString(rtl::OUString::createFromAscii("Hello world."));
            auto all = document->getText()->createTextCursor();
            // True extends the cursor's range instead of just moving it, so it spans the whole
            // text; the designer translates what is selected.
            all->gotoEnd(true);
            Reference<css::view::XSelectionSupplier>(
                Reference<css::frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY_THROW)
                ->select(css::uno::Any(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW)));
            // The mode has to be set before the click: with translation only, the result replaces
            // the sentence, so the text checked below holds no original.
            link->application().ActiveDocument()->Dispatch(
                u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode=訳のみ");
            link->application().ActiveDocument()->Dispatch(u"service:PiloWord.PiloTXWordDesigner?V4_EJTrans");
            // Read without polling, so the test relies on Dispatch returning after the text has
            // been replaced.
            EXPECT_EQ(office::ToU16(document->getText()->getString()), u"〔Hello world.〕");
            Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
        } catch (const css::uno::Exception& e) {
            // UNO exceptions do not derive from std::exception and need their own handler.
            // ADD_FAILURE, unlike FAIL, does not return, so the office is still stopped and the
            // add-in unregistered.
            ADD_FAILURE() << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        office.Stop();
    }
    // Comes after Stop, since the package's last registered designer cannot be removed while the
    // office runs.
    EXPECT_EQ(CallEntry(MV_WORD_ADDIN_FILE, "DllUnregisterServer"), S_OK) << log.Log();
    EXPECT_EQ(ReadLoadBehavior(IdentityOf(AddinHost::Word)), 0u);
    EXPECT_FALSE(office::ExtensionInProfile(profile, "mv.officeaddins.PiloOfficeAddins"));
    unsetenv("MV_ECHO_WINDOW_CALLS");
    unsetenv("MV_OFFICE_PROFILE");
}

}  // namespace
}  // namespace mv::officeaddins
