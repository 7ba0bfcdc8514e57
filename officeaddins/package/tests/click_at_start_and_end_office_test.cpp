// Clicks dispatched over the office's socket while the office starts and
// while it ends, inside a real headless office: the designers' connection and
// disconnection run on the office's main thread, a socket click on a thread of
// its own, and neither leaves the office frozen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/addin_settings.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/load_behavior.h"
#include "officeaddins/common/tests/own_registry.h"
#include "officeaddins/package/tests/on_main_thread.h"
#include "officeaddins/package/tests/wait_for.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using namespace std::chrono_literals;
using testing::WaitFor;

constexpr char16_t kDesigner[] = u"PiloWord.PiloTXWordDesigner";

bool HasOurToolbar(office::CommandBars& bars) {
    for (const std::u16string& name : bars.Names())
        if (bars.Caption(name) == kToolbarName) return true;
    return false;
}

rtl::OUString Text(const char* text) { return rtl::OUString::createFromAscii(text); }

// A macro of the document that ends the office; the office runs it holding
// its own lock.
Reference<css::script::provider::XScript> EndingMacro(const Reference<css::lang::XComponent>& document) {
    Reference<css::script::XLibraryContainer> libraries(
        Reference<css::document::XEmbeddedScripts>(document, css::uno::UNO_QUERY_THROW)->getBasicLibraries(),
        css::uno::UNO_QUERY_THROW);
    if (!libraries->hasByName(Text("Standard"))) libraries->createLibrary(Text("Standard"));
    libraries->loadLibrary(Text("Standard"));
    Reference<css::container::XNameContainer>(libraries->getByName(Text("Standard")), css::uno::UNO_QUERY_THROW)
        ->insertByName(Text("Ending"), css::uno::Any(Text("Sub EndOffice\n  StarDesktop.terminate()\nEnd Sub\n")));
    return Reference<css::script::provider::XScriptProviderSupplier>(document, css::uno::UNO_QUERY_THROW)
        ->getScriptProvider()
        ->getScript(Text("vnd.sun.star.script:Standard.Ending.EndOffice?language=Basic&location=document"));
}

// The click holds the designer and calls the office again while the end, run
// on the main thread by a macro as a quit from the window is, waits for it.
// The click ends, then the designers are disconnected (the mode stored, the
// toolbar gone) and the office stops.
TEST(ClickAtTheOfficesEnd, TheEndWaitsForTheClickThenDisconnectsAndTheOfficeStops) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    testing::WriteLoadBehavior(AddinHost::Word, 3);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    // The click shows its box, goes on holding the designer for a while, then
    // asks the office for a second box while the end has begun.
    setenv("MV_TEST_CLICK_PAUSE_MS", "3000", 1);
    office.Start();
    std::thread click;
    try {
        // A fresh profile's first start may end just after taking the
        // connection: the restarted office is set up again.
        Reference<css::uno::XComponentContext> context;
        for (int attempt = 1;; ++attempt) {
            try {
                auto link = office.Connect(office::kOfficeStartLimit);
                ASSERT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
                context = office::ConnectUnoContext(office.port());
                break;
            } catch (const css::uno::Exception&) {
                if (attempt == 3) throw;
            }
        }
        const auto clickOverTheSocket = [&](std::u16string_view argument) {
            Reference<css::task::XJobExecutor> designer(
                context->getServiceManager()->createInstanceWithContext(office::ToOUString(kDesigner), context),
                css::uno::UNO_QUERY_THROW);
            designer->trigger(office::ToOUString(std::u16string(argument)));
        };
        clickOverTheSocket(u"V4_TXOutputMode=訳のみ");
        const Reference<css::script::provider::XScript> endOffice =
            EndingMacro(office::NewDocument(context, "private:factory/swriter"));
        testing::WriteLoadBehavior(AddinHost::Word, 0);  // the restart that follows connects nothing
        const int starts = office.starts();

        // On the office's main thread: a click arrives over the socket and
        // takes the designer; the macro ends the office meanwhile.
        std::promise<void> clickReturned;
        std::future<void> ending = testing::OnMainThread::Post(context, [&] {
            click = std::thread([&] {
                try {
                    clickOverTheSocket(u"V4_EJTrans");
                } catch (const css::uno::Exception&) {
                    // Refused by an office that has gone.
                }
                clickReturned.set_value();
            });
            WaitFor([&] { return log.Log().find("translation click 0") != std::string::npos; }, 5s);
            css::uno::Sequence<sal_Int16> outIndex;
            css::uno::Sequence<css::uno::Any> out;
            endOffice->invoke({}, outIndex, out);
        });
        const bool ended = clickReturned.get_future().wait_for(60s) == std::future_status::ready &&
                           WaitFor([&] { return office.starts() > starts; }, 60s);
        EXPECT_TRUE(ended) << "the office froze";
        if (!ended) office.Stop(1s);
        ending.wait();
        click.join();
        if (!ended) return;

        // The click ran to its end, then the end disconnected.
        EXPECT_NE(log.Log().find("translation click 0 translation only done"), std::string::npos) << log.Log();
        EXPECT_EQ(GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u""), u"訳のみ");
        auto link = office.Connect(office::kOfficeStartLimit);
        EXPECT_FALSE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
        EXPECT_EQ(log.Log().find("Error #"), std::string::npos) << log.Log();
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what() << " (office started " << office.starts() << " times)";
    } catch (const css::uno::Exception& error) {
        ADD_FAILURE() << ToNarrow(office::ToU16(error.Message), CP_UTF8);
    }
    if (click.joinable()) click.join();
    office.Stop();
    unsetenv("MV_TEST_CLICK_PAUSE_MS");
    if (::testing::Test::HasFailure() && std::filesystem::exists(temp / "profile" / "office.log"))
        std::cerr << "office.log:\n" << mv::testing::ReadFile(temp / "profile" / "office.log") << "\n";
}

// A client that calls in the moment the office accepts, while the designers
// still connect on the office's main thread: the office takes the connection
// only once they are connected, so the click runs after them and nothing waits
// for the other.
TEST(ClickAtTheOfficesStart, AClickArrivingAtTheStartRunsAfterTheConnection) {
    testing::OwnRegistry registry;
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    testing::WriteLoadBehavior(AddinHost::Word, 3);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    setenv("MV_TEST_CONNECT_PAUSE_MS", "3000", 1);
    office.Start();
    const auto clickAtOnce = [&] {
        for (int attempt = 1;; ++attempt) {
            try {
                auto context = office::ConnectUnoContext(office.port());
                Reference<css::task::XJobExecutor> designer(
                    context->getServiceManager()->createInstanceWithContext(office::ToOUString(kDesigner), context),
                    css::uno::UNO_QUERY_THROW);
                // The removal's command starts the designers itself when it
                // comes first; its mode here does nothing.
                designer->trigger(office::ToOUString(std::u16string(u"OnDisconnection=9")));
                designer->trigger(office::ToOUString(std::u16string(u"V4_EJTrans")));
                return;
            } catch (const std::exception&) {
                if (attempt == 6000) throw;  // not accepting after 60 s
                std::this_thread::sleep_for(10ms);
            } catch (const css::uno::Exception&) {
                if (attempt == 6000) throw;  // gone while starting: the restart is met again
                std::this_thread::sleep_for(10ms);
            }
        }
    };
    std::future<void> clicked = std::async(std::launch::async, clickAtOnce);
    const bool running = clicked.wait_for(90s) == std::future_status::ready;
    EXPECT_TRUE(running) << "the office froze";
    if (!running) office.Stop(1s);
    try {
        clicked.get();
        const std::string said = log.Log();
        const std::size_t connecting = said.find("connecting"), click = said.find("translation click 0");
        EXPECT_NE(connecting, std::string::npos) << said;
        EXPECT_NE(click, std::string::npos) << said;
        EXPECT_LT(connecting, click) << said;
        auto link = office.Connect(office::kOfficeStartLimit);
        EXPECT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what() << " (office started " << office.starts() << " times)";
    } catch (const css::uno::Exception& error) {
        ADD_FAILURE() << ToNarrow(office::ToU16(error.Message), CP_UTF8);
    }
    office.Stop();
    unsetenv("MV_TEST_CONNECT_PAUSE_MS");
    if (::testing::Test::HasFailure() && std::filesystem::exists(temp / "profile" / "office.log"))
        std::cerr << "office.log:\n" << mv::testing::ReadFile(temp / "profile" / "office.log") << "\n";
}

}  // namespace
}  // namespace mv::officeaddins
