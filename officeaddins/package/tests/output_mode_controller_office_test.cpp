// The output-mode drop-down's toolbar controller inside a real headless
// office: made by the office for the designer's drop-down command, its list
// box 80 wide with the two entries, opening on the designer's entry, and a
// choice reaching the designer. A headless office makes no toolbars, so the
// test asks for the controller and its item window as a toolbar would.

#include <gtest/gtest.h>

#include <com/sun/star/awt/XItemListener.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XToolbarController.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/tests/addin_log.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/hosts/office/uno_client.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;

constexpr char16_t kDropDown[] = u"service:PiloWord.PiloTXWordDesigner?V4_TXOutputMode";

Reference<css::frame::XToolbarController> MakeController(const Reference<css::uno::XComponentContext>& context) {
    css::beans::PropertyValue command;
    command.Name = rtl::OUString::createFromAscii("CommandURL");
    command.Value <<= office::ToOUString(kDropDown);
    css::uno::Sequence<css::uno::Any> arguments(1);
    arguments[0] <<= command;
    return Reference<css::frame::XToolbarController>(
        context->getServiceManager()->createInstanceWithArgumentsAndContext(
            rtl::OUString::createFromAscii("mv.officeaddins.OutputModeController"), arguments, context),
        css::uno::UNO_QUERY);
}

TEST(PackageInOffice, TheDropDownsControllerShowsAndTakesTheOutputMode) {
    mv::testing::TempDir temp;
    testing::AddinLogFolder log;
    HKEY key = nullptr;
    const DWORD load = 3;
    RegCreateKeyExA(HKEY_CURRENT_USER, ToNarrow(HostKeyOf(IdentityOf(AddinHost::Word)), CP_UTF8).c_str(), 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&load), sizeof load);
    RegCloseKey(key);
    office::OfficeSupervisor office(temp / "profile");
    office.AddExtension(MV_TEST_PACKAGE_OXT);
    office.Start();
    try {
        auto link = office.Connect(office::kOfficeStartLimit);
        const Reference<css::uno::XComponentContext> context = office::ConnectUnoContext(office.port());
        Reference<css::frame::XModel> document(office::NewDocument(context, "private:factory/swriter"),
                                               css::uno::UNO_QUERY_THROW);
        const Reference<css::awt::XWindow> parent =
            document->getCurrentController()->getFrame()->getContainerWindow();

        Reference<css::frame::XToolbarController> controller = MakeController(context);
        ASSERT_TRUE(controller.is());
        Reference<css::awt::XWindow> item = controller->createItemWindow(parent);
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
        Reference<css::frame::XToolbarController> second = MakeController(context);
        Reference<css::awt::XListBox> secondList(second->createItemWindow(parent), css::uno::UNO_QUERY_THROW);
        EXPECT_EQ(1, secondList->getSelectedItemPos());
        EXPECT_EQ(log.Log(), "");
    } catch (const std::exception& error) {
        FAIL() << error.what();
    } catch (const css::uno::Exception& error) {
        FAIL() << office::ToU16(error.Message).size() << " " << ToNarrow(office::ToU16(error.Message), CP_UTF8);
    }
    office.Stop();
}

}  // namespace
}  // namespace mv::officeaddins
