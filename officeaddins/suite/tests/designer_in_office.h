#pragma once
// A real headless office with the package PiloOfficeAddins installed and the
// echo windows served in-process: the start job connects the designers whose
// host key holds LoadBehavior 3, a test dispatches the toolbar's commands in
// the active window and reads what the windows received and what the
// add-ins logged.

#include <gtest/gtest.h>

#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "officeaddins/common/addin_identity.h"
#include "officeaddins/common/tests/addin_log.h"
#include "officeaddins/common/tests/load_behavior.h"
#include "officeaddins/suite/tests/echo_window.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_supervisor.h"
#include "platform/hosts/office/tests/office_start_limit.h"
#include "platform/hosts/office/uno_connection.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv::officeaddins::testing {

class DesignerInOffice : public ::testing::Test {
protected:
    explicit DesignerInOffice(std::vector<AddinHost> hosts) : hosts_(std::move(hosts)) {}

    void SetUp() override {
        for (AddinHost host : hosts_) WriteLoadBehavior(host, 3);
        if (echoWindows_) RegisterEchoWindows(MV_ECHO_WINDOW);
        setenv("MV_ECHO_WINDOW_CALLS", calls_.c_str(), 1);
        office_.AddExtension(MV_PILO_OFFICE_ADDINS_OXT);
        office_.Start();
        link_ = office_.Connect(office::kOfficeStartLimit);
        context_ = office::RemoteContext(*link_);
    }
    void TearDown() override {
        if (::testing::Test::HasFailure() && std::filesystem::exists(temp_ / "profile" / "office.log"))
            std::cerr << "office.log:\n" << mv::testing::ReadFile(temp_ / "profile" / "office.log") << "\n";
        CloseDocument();
        context_.clear();
        link_.reset();
        office_.Stop();
        unsetenv("MV_ECHO_WINDOW_CALLS");
    }

    void CloseDocument() {
        if (!component_.is()) return;
        try {
            com::sun::star::uno::Reference<com::sun::star::util::XCloseable>(
                component_, com::sun::star::uno::UNO_QUERY_THROW)
                ->close(true);
        } catch (const com::sun::star::uno::Exception&) {
        }
        component_.clear();
    }
    // A new document of `factory` ("private:factory/swriter"), shown.
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> Shown(const char* factory) {
        CloseDocument();
        component_ = com::sun::star::frame::Desktop::create(context_)->loadComponentFromURL(
            office::Ascii(factory), office::Ascii("_blank"), 0, {});
        return component_;
    }
    // A new shown presentation with one text box holding `text`, of `size`.
    com::sun::star::uno::Reference<com::sun::star::drawing::XShape> ShownTextBox(
        const rtl::OUString& text, com::sun::star::awt::Size size = com::sun::star::awt::Size(20000, 10000)) {
        namespace css = com::sun::star;
        auto document = Shown("private:factory/simpress");
        css::uno::Reference<css::drawing::XShapes> page(
            css::uno::Reference<css::drawing::XDrawPagesSupplier>(document, css::uno::UNO_QUERY_THROW)
                ->getDrawPages()
                ->getByIndex(0),
            css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::drawing::XShape> box(
            css::uno::Reference<css::lang::XMultiServiceFactory>(document, css::uno::UNO_QUERY_THROW)
                ->createInstance(office::Ascii("com.sun.star.drawing.TextShape")),
            css::uno::UNO_QUERY_THROW);
        box->setSize(size);
        page->add(box);
        css::uno::Reference<css::text::XText>(box, css::uno::UNO_QUERY_THROW)->setString(text);
        return box;
    }
    // Runs `scenario`, and once more on a new office when the office died
    // under it: a shown presentation's view switches now and then bring the
    // headless office down inside its own toolbar updates.
    void OnceMoreIfTheOfficeDies(const std::function<void()>& scenario) {
        const int starts = office_.starts();
        try {
            scenario();
            return;
        } catch (const com::sun::star::uno::RuntimeException& e) {
            std::cerr << "the office went down, once more: "
                      << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr() << "\n";
        } catch (const office::OfficeError& e) {
            std::cerr << "the office went down, once more: " << e.what() << "\n";
        }
        component_.clear();
        context_.clear();
        link_.reset();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (office_.starts() == starts && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        link_ = office_.Connect(office::kOfficeStartLimit);
        context_ = office::RemoteContext(*link_);
        Calls("");
        scenario();
    }
    void Select(const com::sun::star::uno::Any& what) {
        com::sun::star::uno::Reference<com::sun::star::frame::XModel> model(component_,
                                                                           com::sun::star::uno::UNO_QUERY_THROW);
        com::sun::star::uno::Reference<com::sun::star::view::XSelectionSupplier>(
            model->getCurrentController(), com::sun::star::uno::UNO_QUERY_THROW)
            ->select(what);
    }
    // Dispatches a toolbar command of the designer `progId` in the active
    // window; gives what the add-ins logged meanwhile.
    std::string Click(std::u16string_view progId, const std::u16string& key) {
        const std::size_t before = log_.Log().size();
        auto active = link_->application().ActiveDocument();
        if (!active) throw std::runtime_error("no active document");
        active->Dispatch(u"service:" + std::u16string(progId) + u"?" + key);
        return log_.Log().substr(before);
    }
    // The texts the windows received since the last call.
    std::vector<std::u16string> Sent() { return Calls("ExecuteTranslation(\""); }
    // The calls starting with `prefix` since the last call (all of them for an empty one).
    std::vector<std::u16string> Calls(const std::string& prefix) {
        std::vector<std::u16string> calls;
        std::istringstream lines(std::filesystem::exists(calls_) ? mv::testing::ReadFile(calls_) : std::string());
        std::filesystem::remove(calls_);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) != 0) continue;
            // After "Member(" or "Member(\"" the arguments without their closing part; else the whole call.
            const std::size_t closing = prefix.empty() ? 0 : prefix.back() == '"' ? 2 : 1;
            calls.push_back(ToWide(line.substr(prefix.size(), line.size() - prefix.size() - closing), CP_UTF8));
        }
        return calls;
    }
    // Lines "<n> <result>": the n-th text of a window answers that result.
    void ScriptResults(const std::string& lines) { std::ofstream(calls_.string() + ".results") << lines; }

    std::vector<AddinHost> hosts_;
    // False: the windows are whatever the registry names (the real programs).
    bool echoWindows_ = true;
    mv::testing::TempDir temp_;
    AddinLogFolder log_;
    std::filesystem::path calls_ = temp_ / "calls";
    office::OfficeSupervisor office_{temp_ / "profile"};
    std::unique_ptr<office::OfficeConnection> link_;
    com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> context_;
    // The document under test.
    com::sun::star::uno::Reference<com::sun::star::lang::XComponent> component_;
};

// UNO exceptions and our own errors of the test's calls, with their message.
inline void Checked(const std::function<void()>& body) {
    try {
        body();
    } catch (const com::sun::star::uno::Exception& e) {
        FAIL() << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

}  // namespace mv::officeaddins::testing
