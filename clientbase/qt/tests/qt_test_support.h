#pragma once
// Helpers of the Qt tests: an offscreen application per test, screenshots
// under <build>/screenshots, and a hook that acts on the next modal dialog.

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

class QDialog;
class QWidget;

namespace mv::client::testing {

// Real widgets without a display.
void UseOffscreenPlatform();

// A plain application for the tests that need no AppBase.
class QtTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QApplication> app_;
};

// Saves the widget's picture as <build>/screenshots/<name>.png.
void SaveScreenshot(QWidget* widget, const std::string& name);

// Calls `act` with the next modal dialog once it is on screen (null after
// five seconds without one), so a test can look at it and close it.
void WhenModalShows(std::function<void(QDialog*)> act);

// The text of the dialog's control with that number ("" when missing).
QString DialogControlText(QDialog* dialog, int id);
// Clicks the dialog's button with that number.
void ClickDialogButton(QDialog* dialog, int id);

}  // namespace mv::client::testing
