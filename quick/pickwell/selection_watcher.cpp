/*
 * Answers each request for the selected text by asking the X display for its primary selection,
 * and hosts the answering object in a COM server program. RunPickwell gives the serving loop the
 * class ID, its factory and one module; the factory and PickwellLockCount reach that same module
 * through Module().
 */
#include "quick/pickwell/selection_watcher.h"

#include "examples/applet/com_server_start.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/win32/module.h"
#include "quick/pickwell/primary_selection.h"

namespace mv::pickwell {
namespace {

constexpr WORD kServerScript = 101;

applet::ServingLoopModule& Module() {
    static applet::ServingLoopModule module;
    return module;
}

}  // namespace

HRESULT SelectionWatcher::GetSelectedText(BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    try {
        const std::optional<std::u16string> selected =
            ReadPrimarySelection({}, std::chrono::milliseconds(kSelectionWaitMs));
        // S_FALSE passes SUCCEEDED(), so a caller learns that there is no text from the null set
        // above.
        if (!selected) return S_FALSE;
        *text = SysAllocStringLen(selected->data(), static_cast<UINT>(selected->size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

ComPtr<IClassFactory> MakeSelectionWatcherFactory() {
    // Called for its side effect: the static module is built on first use, so it exists before
    // this factory does.
    Module();
    return atl::ClassFactory<SelectionWatcher>::Create();
}

LONG PickwellLockCount() { return Module().LockCount(); }

int RunPickwell(int argc, char** argv) {
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.resources = ThisModule();
    description.objects = {{CLSID_SelectionWatcher, &MakeSelectionWatcherFactory}};
    return applet::RunComServerProgram(description, Module(), argc, argv);
}

}  // namespace mv::pickwell
