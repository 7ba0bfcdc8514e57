#pragma once
// The editor's window as the application object sees it, in Qt: the frame
// is made on demand and goes after it closed; the window's number is its
// native id.

#include "examples/editor/editor_app.h"
#include "examples/editor/program/editor_main_frame.h"

namespace mv::examples {

class QtEditorWindowHost final : public EditorWindowHost {
public:
    QtEditorWindowHost() = default;
    ~QtEditorWindowHost() override;

    void SetApp(CPiloExampleEditorApp* app) { app_ = app; }
    EditorMainFrame* Frame() const { return frame_; }
    // Before the Qt application goes.
    void DestroyMainWindow();

    bool CreateMainWindow() override;
    bool HasMainWindow() const override { return frame_ != nullptr; }
    void BringMainWindowForward() override;
    void PostClose() override;
    long WindowNumber() const override;
    CPiloExampleEditorDoc* Document() override { return frame_ ? &frame_->Document() : nullptr; }
    void DiscardMainWindow() override;
    void EndApplication() override;

private:
    CPiloExampleEditorApp* app_ = nullptr;
    EditorMainFrame* frame_ = nullptr;
};

}  // namespace mv::examples
