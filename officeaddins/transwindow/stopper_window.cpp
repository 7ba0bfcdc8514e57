/*
 * Serves a translation window to COM clients and translates their paragraphs through a helper's
 * engine. The calls pass to run_, which holds the state of the run, and Shown then brings the
 * widget and the mutex into line with it. ExecuteTranslation comes back through run_ to
 * TranslateParagraph, which sets up the engine at the first paragraph and keeps it. Direction 0 is
 * English to Japanese and 1 the reverse.
 */
#include "officeaddins/transwindow/stopper_window.h"

#include <QCoreApplication>

#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/sync.h"

namespace mv::officeaddins {

StopperWindow::StopperWindow(int direction)
    : direction_(direction),
      run_([this](const std::u16string& paragraph, std::u16string& translation) {
          return TranslateParagraph(paragraph, translation);
      }),
      widget_(std::make_unique<TransWindowWidget>(run_)) {}

StopperWindow::~StopperWindow() {
    // Shown lets go of the mutex only when the run is no longer open, so the run is stopped first.
    run_.StopTranslation();
    Shown();
}

ULONG StopperWindow::Release() {
    // Read before the base class's Release, which may destroy the object; once `left` is 0 no
    // member may be touched.
    const bool translating = translating_;
    const ULONG left = DispatchObject::Release();
    // The client waits for its translation and releases nothing meanwhile:
    // a release now is its references going because it ended.
    if (left != 0 && translating) run_.RequestStop();
    return left;
}

HRESULT StopperWindow::SetTitle(BSTR title) {
    run_.SetTitle(std::u16string(BstrView(title)));
    return Shown();
}

HRESULT StopperWindow::StartTranslation(LONG length) {
    run_.StartTranslation(length);
    return Shown();
}

HRESULT StopperWindow::SetGenerateMode(LONG mode) {
    run_.SetGenerateMode(mode);
    return S_OK;
}

HRESULT StopperWindow::ExecuteTranslation(BSTR text, LONG* result) {
    if (!result) return E_POINTER;
    translating_ = true;
    // A C++ exception must not cross the COM boundary, so it becomes the result 0 while the call
    // itself still returns S_OK.
    try {
        *result = run_.ExecuteTranslation(std::u16string(BstrView(text)));
    } catch (...) {
        *result = 0;
    }
    translating_ = false;
    return Shown();
}

HRESULT StopperWindow::GetTranslatedText(BSTR* text) {
    if (!text) return E_POINTER;
    *text = SysAllocStringLen(run_.GetTranslatedText().data(), static_cast<UINT>(run_.GetTranslatedText().size()));
    // The caller owns the string and has to free it; null means the allocation failed.
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT StopperWindow::StopTranslation() {
    run_.StopTranslation();
    return Shown();
}

HRESULT StopperWindow::SetRange(LONG lower, LONG upper) {
    run_.SetRange(lower, upper);
    return Shown();
}

HRESULT StopperWindow::SetStep(LONG step) {
    run_.SetStep(step);
    return S_OK;
}

HRESULT StopperWindow::StepIt() {
    run_.StepIt();
    return Shown();
}

HRESULT StopperWindow::SetPos(LONG position) {
    run_.SetPos(position);
    return Shown();
}

HRESULT StopperWindow::Shown() {
    if (widget_) {
        widget_->Refresh();
        if (run_.IsOpen() && !widget_->isVisible()) {
            widget_->show();
            widget_->raise();
        } else if (!run_.IsOpen()) {
            widget_->hide();
        }
    }
    // Only the Japanese-to-English window holds the named mutex, from opening to closing. The
    // check of mutex_ keeps repeated calls from opening further handles.
    if (run_.IsOpen() && direction_ == 1 && !mutex_) {
        mutex_ = CreateMutexA(nullptr, FALSE, kJapaneseToEnglishMutex);
    } else if (!run_.IsOpen() && mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    return S_OK;
}

bool StopperWindow::TranslateParagraph(const std::u16string& paragraph, std::u16string& translation) {
    // The window answers its Stop button and shows its progress between paragraphs.
    widget_->Refresh();
    // Handling events can run the Stop button's code, so the request is checked afterwards. A stop
    // returns true with no translation set, since it is no failure.
    QCoreApplication::processEvents();
    if (run_.StopRequested()) return true;
    if (!engineTried_) {
        // Set before the attempt, so a failed start is not repeated for each paragraph; later ones
        // fail at once for want of helper_.
        engineTried_ = true;
        ComPtr<IXlateHelper4> helper;
        if (SUCCEEDED(CreateInstance(u"TenzoHelper.XlateHelper", CLSCTX_ALL, &helper)) && helper) {
            if (helper->SetEnginePair(Bstr(direction_ == 0 ? u"English to Japanese" : u"Japanese to English").Get()) ==
                S_OK) {
                helper_ = helper;
            } else if (direction_ == 1) {
                // The engine list of the add-in line names no Japanese-to-English
                // engine: the helper drives the touch window's engine instead.
                ComPtr<IDispatch> engine;
                if (SUCCEEDED(CreateInstance(u"PiloJETransEngine.TranslationEngine", CLSCTX_ALL, &engine)) && engine &&
                    SUCCEEDED(helper->SetCurrentEngine(engine.Get())))
                    helper_ = helper;
            }
        }
    }
    if (!helper_) return false;
    Bstr translated;
    // Stricter than SUCCEEDED: S_FALSE also counts as a failed translation.
    if (helper_->SyncTranslate(Bstr(paragraph).Get(), translated.ReleaseAndGetAddressOf()) != S_OK) return false;
    translation = translated.Str();
    return true;
}

namespace {

// The class that each ProgID's class object makes.
template <int Direction>
class DirectedStopperWindow final : public StopperWindow {
public:
    DirectedStopperWindow() : StopperWindow(Direction) {}
};

}  // namespace

ComPtr<IClassFactory> MakeStopperFactory(int direction) {
    // Any direction other than 0 gets the Japanese-to-English class.
    return direction == 0 ? atl::ClassFactory<DirectedStopperWindow<0>>::Create()
                          : atl::ClassFactory<DirectedStopperWindow<1>>::Create();
}

}  // namespace mv::officeaddins
