// Clicks dispatched over the office's socket while the office starts, while
// it ends and while its own window clicks, inside a real headless office: the
// designers' connection, disconnection and the window's clicks run on the
// office's main thread, a socket click on a thread of its own, and none leaves
// the office frozen.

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

// A Basic macro "Run" of the document, which the office runs holding its own
// lock, as it does its windows' events.
Reference<css::script::provider::XScript> DocumentMacro(const Reference<css::lang::XComponent>& document,
                                                        const char* module, const char* body) {
    Reference<css::script::XLibraryContainer> libraries(
        Reference<css::document::XEmbeddedScripts>(document, css::uno::UNO_QUERY_THROW)->getBasicLibraries(),
        css::uno::UNO_QUERY_THROW);
    if (!libraries->hasByName(Text("Standard"))) libraries->createLibrary(Text("Standard"));
    libraries->loadLibrary(Text("Standard"));
    const std::string source = std::string("Sub Run\n") + body + "\nEnd Sub\n";
    Reference<css::container::XNameContainer>(libraries->getByName(Text("Standard")), css::uno::UNO_QUERY_THROW)
        ->insertByName(Text(module), css::uno::Any(Text(source.c_str())));
    return Reference<css::script::provider::XScriptProviderSupplier>(document, css::uno::UNO_QUERY_THROW)
        ->getScriptProvider()
        ->getScript(Text(("vnd.sun.star.script:Standard." + std::string(module) +
                          ".Run?language=Basic&location=document")
                             .c_str()));
}

void RunMacro(const Reference<css::script::provider::XScript>& macro) {
    css::uno::Sequence<sal_Int16> outIndex;
    css::uno::Sequence<css::uno::Any> out;
    macro->invoke({}, outIndex, out);
}

// An office with the test package, the word processor's designer loading at
// start; `hook` holds one of the test designer's pauses.
class ClicksInOffice : public ::testing::Test {
protected:
    void SetUp() override { testing::WriteLoadBehavior(AddinHost::Word, 3); }
    void TearDown() override {
        if (click_.joinable()) click_.join();
        office_.Stop();
        if (!hook_.empty()) unsetenv(hook_.c_str());
        if (HasFailure() && std::filesystem::exists(temp_ / "profile" / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(temp_ / "profile" / "office.log") << "\n";
    }

    void StartWith(const char* hook, const char* milliseconds) {
        hook_ = hook;
        setenv(hook, milliseconds, 1);
        office_.AddExtension(MV_TEST_PACKAGE_OXT);
        office_.Start();
    }
    // Connects, then sets the office up. A fresh profile's first start may
    // end just after taking the connection: the restarted office is met and
    // set up again.
    template <class Setup>
    void Connect(Setup setUp) {
        for (int attempt = 1;; ++attempt) {
            try {
                auto link = office_.Connect(office::kOfficeStartLimit);
                ASSERT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
                context_ = office::ConnectUnoContext(office_.port());
                setUp();
                return;
            } catch (const css::uno::Exception&) {
                if (attempt == 3) throw;
            } catch (const std::exception&) {
                if (attempt == 3) throw;
            }
        }
    }
    static void ClickOverTheSocket(const Reference<css::uno::XComponentContext>& context,
                                   std::u16string_view argument) {
        Reference<css::task::XJobExecutor> designer(
            context->getServiceManager()->createInstanceWithContext(office::ToOUString(kDesigner), context),
            css::uno::UNO_QUERY_THROW);
        designer->trigger(office::ToOUString(std::u16string(argument)));
    }
    // On a thread of its own; `clickReturned_` is set once the call came
    // back, done or refused by an office that has gone.
    void ClickOnItsOwnThread(std::u16string_view argument) {
        click_ = std::thread([this, argument = std::u16string(argument)] {
            try {
                ClickOverTheSocket(context_, argument);
            } catch (const css::uno::Exception&) {
            }
            clickReturned_.set_value();
        });
    }
    // Once the click has taken the designer, it says so before it asks the
    // office for its first box.
    bool ClickTookTheDesigner() {
        return WaitFor([&] { return log_.Log().find("translation click 0") != std::string::npos; }, 5s);
    }
    // The body, with a failure from the office reported as one.
    template <class Body>
    void Checked(Body body) {
        try {
            body();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what() << " (office started " << office_.starts() << " times)";
        } catch (const css::uno::Exception& error) {
            ADD_FAILURE() << ToNarrow(office::ToU16(error.Message), CP_UTF8);
        }
    }

    testing::OwnRegistry registry_;
    mv::testing::TempDir temp_;
    testing::AddinLogFolder log_;
    office::OfficeSupervisor office_{temp_ / "profile"};
    std::string hook_;
    Reference<css::uno::XComponentContext> context_;
    std::thread click_;
    std::promise<void> clickReturned_;
};

// The click holds the designer and calls the office again while the end, run
// on the main thread by a macro as a quit from the window is, waits for it.
// The click ends, then the designers are disconnected (the mode stored, the
// toolbar gone) and the office stops.
TEST_F(ClicksInOffice, TheEndWaitsForASocketClickThenDisconnectsAndTheOfficeStops) {
    // The click shows its box, goes on holding the designer for a while, then
    // asks the office for a second box while the end has begun.
    StartWith("MV_TEST_CLICK_PAUSE_MS", "3000");
    Checked([&] {
        Reference<css::script::provider::XScript> endOffice;
        Connect([&] {
            ClickOverTheSocket(context_, u"V4_TXOutputMode=訳のみ");
            endOffice = DocumentMacro(office::NewDocument(context_, "private:factory/swriter"), "Ending",
                                      "StarDesktop.terminate()");
        });
        testing::WriteLoadBehavior(AddinHost::Word, 0);  // the restart that follows connects nothing
        const int starts = office_.starts();

        // On the office's main thread: a click arrives over the socket and
        // takes the designer; the macro ends the office meanwhile.
        std::future<void> clickReturned = clickReturned_.get_future();
        std::future<void> ending = testing::OnMainThread::Post(context_, [&] {
            ClickOnItsOwnThread(u"V4_EJTrans");
            ClickTookTheDesigner();
            RunMacro(endOffice);
        });
        const bool ended = clickReturned.wait_for(60s) == std::future_status::ready &&
                           WaitFor([&] { return office_.starts() > starts; }, 60s);
        EXPECT_TRUE(ended) << "the office froze";
        if (!ended) office_.Stop(1s);
        ending.wait();
        if (!ended) return;

        // The click ran to its end, then the end disconnected.
        EXPECT_NE(log_.Log().find("translation click 0 translation only done"), std::string::npos) << log_.Log();
        EXPECT_EQ(GetSetting(u"PiloTXComAddIn", u"WordSetting", u"OutputMode", u""), u"訳のみ");
        auto link = office_.Connect(office::kOfficeStartLimit);
        EXPECT_FALSE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
        EXPECT_EQ(log_.Log().find("Error #"), std::string::npos) << log_.Log();
    });
}

// A click from the office's own window, run on its main thread holding the
// office's lock, while a click over the socket holds the designer and will
// ask the office for a second box: the window's click runs after it.
TEST_F(ClicksInOffice, AWindowsClickWhileASocketClickHoldsTheDesignerRunsAfterIt) {
    StartWith("MV_TEST_CLICK_PAUSE_MS", "3000");
    Checked([&] {
        Reference<css::script::provider::XScript> windowsClick;
        Connect([&] {
            windowsClick =
                DocumentMacro(office::NewDocument(context_, "private:factory/swriter"), "Clicking",
                              "createUnoService(\"PiloWord.PiloTXWordDesigner\").trigger(\"V4_JETrans\")");
        });
        std::future<void> clicked = testing::OnMainThread::Post(context_, [&] {
            ClickOnItsOwnThread(u"V4_EJTrans");
            ClickTookTheDesigner();
            RunMacro(windowsClick);
        });
        const bool running = clicked.wait_for(60s) == std::future_status::ready;
        EXPECT_TRUE(running) << "the office froze";
        if (!running) office_.Stop(1s);
        clicked.wait();
        if (!running) return;
        EXPECT_TRUE(
            WaitFor([&] { return log_.Log().find("translation click 1 bilingual done") != std::string::npos; }, 30s));
        const std::string said = log_.Log();
        EXPECT_LT(said.find("translation click 0 bilingual done"), said.find("translation click 1")) << said;
    });
}

// A client that calls in the moment the office accepts, while the designers
// still connect on the office's main thread: the office takes the connection
// only once they are connected, so the click runs after them and nothing waits
// for the other.
TEST_F(ClicksInOffice, AClickArrivingAtTheStartRunsAfterTheConnection) {
    StartWith("MV_TEST_CONNECT_PAUSE_MS", "3000");
    const auto clickAtOnce = [&] {
        for (int attempt = 1;; ++attempt) {
            try {
                const auto context = office::ConnectUnoContext(office_.port());
                // The removal's command starts the designers itself when it
                // comes first; its mode here does nothing.
                ClickOverTheSocket(context, u"OnDisconnection=9");
                ClickOverTheSocket(context, u"V4_EJTrans");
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
    if (!running) office_.Stop(1s);
    Checked([&] {
        clicked.get();
        const std::string said = log_.Log();
        const std::size_t connecting = said.find("connecting"), click = said.find("translation click 0");
        EXPECT_NE(connecting, std::string::npos) << said;
        EXPECT_NE(click, std::string::npos) << said;
        EXPECT_LT(connecting, click) << said;
        auto link = office_.Connect(office::kOfficeStartLimit);
        EXPECT_TRUE(HasOurToolbar(*link->application().CommandBarsOf(office::DocumentKind::Text)));
    });
}

}  // namespace
}  // namespace mv::officeaddins
