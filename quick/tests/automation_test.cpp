// Another program drives TenzoQuick through its application object: the
// program runs as a bare server in its own process and translates with the
// real engine in a third.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "interfaces/quick.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "quick/app/vider_avovo_application.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "testsupport/built_programs.h"

namespace mv::quick {
namespace {

using namespace std::chrono_literals;

class QuickAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, testing::RunBuiltProgram("mvregsvr", {testing::BuiltFile("libTZTranslationEngineLocator.so")}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoEngine", {"/RegServer"}));
        ASSERT_EQ(0, testing::RunBuiltProgram("TenzoQuick", {"/RegServer"}));
        ViderAvovoPrefFile().Write(kTaskBarIcon, false);
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CreateInstance(CLSID_ViderAvovoApplication, CLSCTX_LOCAL_SERVER, &applet));
        app = applet.As<IViderAvovoApplication2>();
        ASSERT_TRUE(app);
    }
    void TearDown() override {
        if (app) {
            LONG result = 0;
            applet->Quit(&result);
        }
        app.Reset();
        applet.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    std::u16string Text(HRESULT (IViderAvovoApplication2::*get)(BSTR*)) {
        Bstr text;
        EXPECT_EQ(S_OK, (app.Get()->*get)(text.ReleaseAndGetAddressOf()));
        return std::u16string(BstrView(text.Get()));
    }

    // The translation once the window shows one.
    std::u16string WaitForTranslation() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::u16string text = Text(&IViderAvovoApplication2::get_TranslatedText);
            if (!text.empty()) return text;
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }

    ComPtr<ITenzoAppletInterface> applet;
    ComPtr<IViderAvovoApplication2> app;
};

TEST_F(QuickAutomationTest, CommandOnABareServerOpensTheWindowAndTranslates) {
    LONG hwnd = -1;
    ASSERT_EQ(S_OK, applet->GetHwnd(&hwnd));
    EXPECT_EQ(0, hwnd);

    ASSERT_EQ(S_OK, applet->Command(12345, Bstr(u"Test.").Get(), Bstr(u"").Get()));
    ASSERT_EQ(S_OK, applet->GetHwnd(&hwnd));
    EXPECT_NE(0, hwnd);
    const std::u16string first = WaitForTranslation();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(std::u16string::npos, first.find(u"Test")) << Bstr(std::u16string_view(first)).Utf8();

    ASSERT_EQ(S_OK, app->put_SourceText(Bstr(u"One.\r\nTwo.").Get()));
    EXPECT_EQ(u"One.\nTwo.", Text(&IViderAvovoApplication2::get_SourceText));
}

}  // namespace
}  // namespace mv::quick
