#pragma once
// The proxy's warnings as Qt message boxes: caption "警告", the error icon,
// on top of other windows, no owner. Threads other than the main one wait
// while the main thread shows the box.

#include <functional>
#include <string>

class QMessageBox;

namespace mv::mail {

// Shows the Shift_JIS text and returns once the box is closed; the module
// counts the box as open meanwhile.
void ShowWarningBox(const std::string& text);

// Ends the waits of threads whose boxes can no longer be shown (the main
// loop has ended); later calls return at once.
void AbandonWarningBoxes();
// Lets warnings be shown again (tests that start a new application).
void ResumeWarningBoxes();

// The box as it is about to open; for tests.
void SetWarningBoxShownHook(std::function<void(QMessageBox*)> hook);

}  // namespace mv::mail
