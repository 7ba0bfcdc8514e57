// The output-mode drop-down's toolbar controller inside a real headless
// office: made by the office for the designer's drop-down command, its list
// box 80 wide with the two entries, opening on the designer's entry, a choice
// reaching the designer, every box following the designer's mode by itself,
// and a choice made on the office's main thread while a click holds the
// designer leaving the office running. A headless office makes no toolbars,
// so the tests ask for the controller and its item window as a toolbar would.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include <com/sun/star/awt/XItemListener.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XToolbarController.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>

#include "officeaddins/common/addin_identity.h"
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
constexpr char16_t kDropDown[] = u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode";

class OutputModeControllerInOffice : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteLoadBehavior(AddinHost::Word, 3);
        office_.AddExtension(MV_TEST_PACKAGE_OXT);
        office_.Start();
    }
    void TearDown() override {
        office_.Stop();
        // The office's own output, for a failure's report.
        if (HasFailure() && std::filesystem::exists(temp_ / "profile" / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(temp_ / "profile" / "office.log") << "\n";
    }

    // The test's body with the office's context and a window to put boxes in.
    void Checked(const std::function<void()>& body) {
        try {
            // A fresh profile's first start may end just after taking the
            // connection: the restarted office is set up again.
            for (int attempt = 1;; ++attempt) {
                try {
                    SetUpOffice();
                    break;
                } catch (const std::exception&) {
                    if (attempt == 3) throw;
                } catch (const css::uno::Exception&) {
                    if (attempt == 3) throw;
                }
            }
            body();
        } catch (const std::exception& error) {
            FAIL() << error.what();
        } catch (const css::uno::Exception& error) {
            FAIL() << ToNarrow(office::ToU16(error.Message), CP_UTF8) << " (office started " << office_.starts()
                   << " times)";
        }
    }

    void SetUpOffice() {
        link_ = office_.Connect(office::kOfficeStartLimit);
        context_ = office::ConnectUnoContext(office_.port());
        Reference<css::frame::XModel> document(office::NewDocument(context_, "private:factory/swriter"),
                                               css::uno::UNO_QUERY_THROW);
        parent_ = document->getCurrentController()->getFrame()->getContainerWindow();
    }

    Reference<css::frame::XToolbarController> MakeController() {
        css::beans::PropertyValue command;
        command.Name = rtl::OUString::createFromAscii("CommandURL");
        command.Value <<= office::ToOUString(kDropDown);
        css::uno::Sequence<css::uno::Any> arguments(1);
        arguments[0] <<= command;
        return Reference<css::frame::XToolbarController>(
            context_->getServiceManager()->createInstanceWithArgumentsAndContext(
                rtl::OUString::createFromAscii("mv.officeaddins.OutputModeController"), arguments, context_),
            css::uno::UNO_QUERY_THROW);
    }
    Reference<css::awt::XListBox> ItemOf(const Reference<css::frame::XToolbarController>& controller) {
        return Reference<css::awt::XListBox>(controller->createItemWindow(parent_), css::uno::UNO_QUERY_THROW);
    }
    // The designer's command, dispatched as the office dispatches a click.
    void Click(std::u16string_view argument) {
        Reference<css::task::XJobExecutor> designer(
            context_->getServiceManager()->createInstanceWithContext(office::ToOUString(kDesigner), context_),
            css::uno::UNO_QUERY_THROW);
        designer->trigger(office::ToOUString(std::u16string(argument)));
    }

    testing::OwnRegistry registry_;
    mv::testing::TempDir temp_;
    testing::AddinLogFolder log_;
    office::OfficeSupervisor office_{temp_ / "profile"};
    std::unique_ptr<office::OfficeConnection> link_;
    Reference<css::uno::XComponentContext> context_;
    Reference<css::awt::XWindow> parent_;
};

TEST_F(OutputModeControllerInOffice, TheDropDownShowsAndTakesTheOutputMode) {
    Checked([&] {
        Reference<css::frame::XToolbarController> controller = MakeController();
        Reference<css::awt::XWindow> item = controller->createItemWindow(parent_);
        ASSERT_TRUE(item.is());
        Reference<css::awt::XListBox> list(item, css::uno::UNO_QUERY_THROW);
        EXPECT_EQ(80, item->getPosSize().Width);
        ASSERT_EQ(2, list->getItemCount());
        EXPECT_EQ(u"対訳", office::ToU16(list->getItem(0)));
        EXPECT_EQ(u"訳のみ", office::ToU16(list->getItem(1)));
        EXPECT_EQ(0, list->getSelectedItemPos());  // nothing stored: "対訳"

        // The user picks the second entry: the designer takes it, and a new
        // drop-down opens on it.
        css::awt::ItemEvent chosen;
        chosen.Selected = 1;
        Reference<css::awt::XItemListener>(controller, css::uno::UNO_QUERY_THROW)->itemStateChanged(chosen);
        EXPECT_EQ(1, ItemOf(MakeController())->getSelectedItemPos());
        EXPECT_EQ(log_.Log(), "");
    });
}

TEST_F(OutputModeControllerInOffice, EveryDropDownFollowsTheDesignersModeByItself) {
    Checked([&] {
        // One drop-down per window of the program.
        Reference<css::frame::XToolbarController> first = MakeController(), second = MakeController();
        Reference<css::awt::XListBox> firstList = ItemOf(first), secondList = ItemOf(second);
        ASSERT_EQ(0, secondList->getSelectedItemPos());

        // A pick in one box shows in the other.
        firstList->selectItemPos(1, true);
        EXPECT_TRUE(WaitFor([&] { return secondList->getSelectedItemPos() == 1; }, 10s));
        // A command from elsewhere shows in both.
        Click(u"V4_TXOutputMode=対訳");
        EXPECT_TRUE(WaitFor([&] { return firstList->getSelectedItemPos() == 0; }, 10s));
        EXPECT_TRUE(WaitFor([&] { return secondList->getSelectedItemPos() == 0; }, 10s));
        Click(u"V4_EJTrans");
        EXPECT_TRUE(WaitFor([&] { return log_.Log().find("translation click 0 bilingual") != std::string::npos; }, 10s))
            << log_.Log();
        // A box that was let go hears nothing more and leaves the others working.
        Reference<css::lang::XComponent>(first, css::uno::UNO_QUERY_THROW)->dispose();
        Click(u"V4_TXOutputMode=訳のみ");
        EXPECT_TRUE(WaitFor([&] { return secondList->getSelectedItemPos() == 1; }, 10s));
        EXPECT_EQ(0, firstList->getSelectedItemPos());
    });
}

TEST_F(OutputModeControllerInOffice, APickWhileAClickHoldsTheDesignerLeavesTheOfficeRunning) {
    Checked([&] {
        Reference<css::frame::XToolbarController> controller = MakeController();
        Reference<css::awt::XListBox> list = ItemOf(controller);
        std::thread click;
        // On the office's main thread: a click starts and takes the designer,
        // then waits for that thread to show its box; the user picks meanwhile.
        std::future<void> picked = testing::OnMainThread::Post(context_, [&] {
            click = std::thread([&] {
                try {
                    Click(u"V4_EJTrans");
                } catch (const css::uno::Exception&) {
                    // The office was killed.
                }
            });
            WaitFor([&] { return log_.Log().find("translation click 0") != std::string::npos; }, 30s);
            list->selectItemPos(1, true);
        });
        const bool running = picked.wait_for(60s) == std::future_status::ready;
        EXPECT_TRUE(running) << "the office froze";
        if (!running) office_.Stop(1s);
        picked.wait();
        if (click.joinable()) click.join();
        if (!running) return;
        // The click ended, then the pick took effect.
        EXPECT_TRUE(WaitFor([&] { return ItemOf(MakeController())->getSelectedItemPos() == 1; }, 10s));
        Click(u"V4_EJTrans");
        EXPECT_NE(log_.Log().find("translation click 0 translation only"), std::string::npos) << log_.Log();
    });
}

}  // namespace
}  // namespace mv::officeaddins
