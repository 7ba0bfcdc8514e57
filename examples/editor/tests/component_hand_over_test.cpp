// The hand-over to another component through COM: the class named by the
// ProgID is made, told the command and the text, and released; a component
// that cannot be made is passed over in silence.

#include "examples/editor/component_hand_over.h"

#include <gtest/gtest.h>

#include "examples/applet/tests/applet_test_support.h"
#include "interfaces/applet_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"

namespace mv::examples {
namespace {

constexpr CLSID kComponentClass = MakeGuid("5B7E2C11-3A4D-4F60-9E21-7C0D8A1B2E44");

struct Delivered {
    LONG command;
    std::u16string text;
    bool operator==(const Delivered&) const = default;
};
std::vector<Delivered> delivered;
int live = 0;

class RecordingComponent final : public atl::DispatchObject<atl::DispatchImpl<IAppletInterface>> {
public:
    RecordingComponent() { ++live; }
    ~RecordingComponent() override { --live; }
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override { return S_OK; }
    HRESULT PanelCommand(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Command(LONG command, BSTR text) override {
        delivered.push_back({command, text ? std::u16string(text, SysStringLen(text)) : u""});
        return S_OK;
    }
};

TEST(ComponentHandOver, TheComponentNamedByItsProgIdIsToldAndReleased) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    applet::testing::WriteString(HKEY_CLASSES_ROOT, "Test.PopupComponent\\CLSID", "",
                                 "{5B7E2C11-3A4D-4F60-9E21-7C0D8A1B2E44}");
    ComPtr<IClassFactory> factory = atl::ClassFactory<RecordingComponent>::Create();
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kComponentClass, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    ComComponentHandOver handOver;
    handOver.Deliver("Test.PopupComponent", 7, u"和題");
    handOver.Deliver("Test.PopupComponent", 0, u"");
    EXPECT_EQ(delivered, (std::vector<Delivered>{{7, u"和題"}, {0, u""}}));
    EXPECT_EQ(live, 0) << "released after the call";
    // Unknown or empty names: nothing, no failure.
    handOver.Deliver("Missing.Component", 1, u"x");
    handOver.Deliver("", 1, u"x");
    EXPECT_EQ(delivered.size(), 2u);
    CoRevokeClassObject(cookie);
    CoUninitialize();
}

}  // namespace
}  // namespace mv::examples
