#pragma once
// A viewer window over the doubles: an offscreen application, a
// single-threaded apartment, the doubles registered, and the frame with its
// view, whose posted commands run when the test lets the loop turn.

#include <memory>

#include "clientbase/qt/tests/qt_test_support.h"
#include "dictviewer/dictionary_view.h"
#include "dictviewer/main_frame.h"
#include "dictviewer/tests/viewer_test_doubles.h"

namespace mv::dictviewer::testing {

// Registers the built locator, control and helper libraries and the engine.
void RegisterBuiltComponents();

class ViewerFixture : public client::testing::QtTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets posted commands (and what they post) run.
    static void Drain();
    CMainFrame& MakeFrame(bool createControlNow = false);

    std::unique_ptr<CMainFrame> frame;
    bool controlInstalled = true;
    bool helperInstalled = true;

private:
    std::vector<DWORD> cookies_;
};

}  // namespace mv::dictviewer::testing
