/*
 * Registers the built components by running real programs, and builds and takes down a viewer over
 * doubles. SetUp opens the apartment and registers the locator double. MakeFrame registers the
 * helper and control doubles as its flags say and then makes the frame, so the flags have to be
 * set before it. Each registration leaves a cookie, which TearDown revokes.
 */
#include "dictviewer/tests/viewer_fixture.h"

#include <QCoreApplication>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "testsupport/built_programs.h"

namespace mv::dictviewer::testing {

void RegisterBuiltComponents() {
    using mv::testing::BuiltFile;
    using mv::testing::RunBuiltProgram;
    for (const char* library : {"libTZTranslationEngineLocator.so", "libTZDictTools.so", "libTZHelper.so"})
        ASSERT_EQ(0, RunBuiltProgram("mvregsvr", {BuiltFile(library)})) << library;
    ASSERT_EQ(0, RunBuiltProgram("TenzoEngine", {"/RegServer"}));
}

void ViewerFixture::SetUp() {
    QtTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ResetState();
    State().pairs = {u"English to Japanese", u"Japanese to English"};
    cookies_.push_back(InstallLocatorDouble());
}

void ViewerFixture::TearDown() {
    // The frame goes first, and what it posted runs while the doubles are still registered.
    frame.reset();
    Drain();
    ResetState();
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    CoUninitialize();
    QtTest::TearDown();
}

void ViewerFixture::Drain() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

CMainFrame& ViewerFixture::MakeFrame(bool createControlNow) {
    if (helperInstalled) cookies_.push_back(InstallHelperDouble());
    if (controlInstalled) cookies_.push_back(InstallControlDouble());
    frame = std::make_unique<CMainFrame>();
    frame->CreateView(createControlNow);
    return *frame;
}

}  // namespace mv::dictviewer::testing
