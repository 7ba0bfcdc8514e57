// TenzoWebProxy's tray icon as the application object drives it, with real
// Qt offscreen: shown at every Running put when "ProxyPrefs_TaskBarIcon" is
// set or missing, removed when it is 0, its tip in the interface language.

#include <gtest/gtest.h>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/com/apartment.h"
#include "webproxy/app/http_proxy_translation_app.h"
#include "webproxy/app/tray/tenzo_task_bar_icon.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy {
namespace {

// Of the three languages tried, Japanese alone has a tip of its own; English and Spanish both give
// the Latin name.
TEST(TenzoTrayTipTest, TheTipFollowsTheLanguage) {
    EXPECT_EQ("TenzoWebProxy", TenzoTrayTip(client::kUILanguageEnglish));
    EXPECT_EQ("マルチリンガル ホームページ翻訳", TenzoTrayTip(client::kUILanguageJapanese));
    EXPECT_EQ("TenzoWebProxy", TenzoTrayTip(client::kUILanguageSpanish));
}

class TenzoTrayTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        testing::UseOwnPortRange();
        SetTaskBarIconHost(&icon_);
        app_ = new HTTPProxyTranslationApp();
        app_->AddRef();
    }
    // Running is counted, so the loop puts 0 until the count is down to zero, whatever the test
    // left.
    void TearDown() override {
        while (RunCount() > 0) app_->put_Running(0);
        app_->Release();
        app_->Destroy();
        // The host pointer set in SetUp points at a member of this fixture, so it is cleared
        // before the fixture goes; left in place it would dangle. The language is put back as
        // well, since the test may leave it Japanese.
        SetTaskBarIconHost(nullptr);
        client::SetCurrentUILanguage(client::kUILanguageEnglish);
        CoUninitialize();
        QtTest::TearDown();
    }

    TenzoTaskBarIcon icon_;
    HTTPProxyTranslationApp* app_ = nullptr;
};

TEST_F(TenzoTrayTest, TheIconFollowsThePreferenceAtEveryRunningPut) {
    EXPECT_FALSE(icon_.HasIcon());
    ASSERT_EQ(S_OK, app_->put_Running(1));
    EXPECT_TRUE(icon_.HasIcon()) << "shown when the preference is missing";
    EXPECT_EQ("TenzoWebProxy", icon_.Tip().toStdString());

    // Writing the preference does not touch the icon by itself. The next put reads it, so the put
    // of 0 takes the icon away and the following put of 1 does not bring it back.
    HTTPProxyMainPrefFile().WriteInt(kTaskBarIconValue, 0);
    ASSERT_EQ(S_OK, app_->put_Running(0));
    EXPECT_FALSE(icon_.HasIcon()) << "a shown icon goes at the next put";
    ASSERT_EQ(S_OK, app_->put_Running(1));
    EXPECT_FALSE(icon_.HasIcon());

    // Both the preference and the language change before one put of 0, which must pick up the two
    // together. The icon appears with the Japanese tip although get_Running then reports 0, so the
    // icon depends on the preference and not on the running state.
    HTTPProxyMainPrefFile().WriteInt(kTaskBarIconValue, 1);
    client::SetCurrentUILanguage(client::kUILanguageJapanese);
    ASSERT_EQ(S_OK, app_->put_Running(0));
    EXPECT_TRUE(icon_.HasIcon()) << "shown while off too";
    EXPECT_EQ("マルチリンガル ホームページ翻訳", icon_.Tip().toStdString());
    LONG running = 1;
    ASSERT_EQ(S_OK, app_->get_Running(&running));
    EXPECT_EQ(0, running);
}

}  // namespace
}  // namespace mv::webproxy
