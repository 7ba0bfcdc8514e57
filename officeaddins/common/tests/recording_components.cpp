// Recording components as an in-process COM server, so that code running
// inside another process (an office) can create them by ProgID: a button
// utility that names the recording panel for every button, and that panel.
// Each call is appended as a line to $MV_RECORDING_CALLS.utility or .panel.

#include <cstdlib>

#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/tests/recording_components.h"

namespace {

using mv::officeaddins::testing::RecordingDispatch;

class Factory final : public mv::ComObject<IClassFactory> {
public:
    explicit Factory(bool utility) : utility_(utility) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto object = mv::MakeComObject<RecordingDispatch>();
        const char* file = std::getenv("MV_RECORDING_CALLS");
        if (file) object->callFile = file;
        if (!object->callFile.empty()) object->callFile += utility_ ? ".utility" : ".panel";
        if (utility_) {
            object->Returns(u"GetBottunProgID", mv::Variant(mv::officeaddins::testing::kRecordingPanelProgId));
            object->Returns(u"GetBottunOption", mv::Variant(LONG{3}));
            object->Returns(u"GetHwnd", mv::Variant(LONG{7}));
        } else {
            object->Returns(u"GetHwnd", mv::Variant(LONG{9}));
        }
        return object->QueryInterface(riid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    bool utility_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                           void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const bool utility = clsid == mv::officeaddins::testing::kRecordingUtilityClass;
    if (!utility && clsid != mv::officeaddins::testing::kRecordingPanelClass) return CLASS_E_CLASSNOTAVAILABLE;
    mv::ComPtr<IClassFactory> factory(new Factory(utility));
    return factory->QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
