// The automation class over a recording window host and document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/com_pilo_addin_setup.h"
#include "addinsetup/office_detection.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/help_files.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;

// Checks the COM automation object of the add-in setup program by what it makes the application
// do. One recording host plays both the window and the install and remove operations, and writes
// the actions into a single list, so whole sequences can be compared. The fixture publishes an
// application built on that host as the current instance, and objects made through the class
// factory act on it. Releasing, showing and the batch calls then appear as entries in the list and
// as changes of the application's lock count.
class RecordingHost final : public AddinSetupWindowHost, public AddinSetupOperations {
public:
    bool CreateMainWindow() override {
        calls.push_back("create");
        window = true;
        return true;
    }
    bool HasMainWindow() const override { return window; }
    void BringMainWindowForward() override { calls.push_back("forward"); }
    void HideMainWindow() override { calls.push_back("hide"); }
    void StopStatusPolling() override { calls.push_back("stop polling"); }
    void PostClose() override { calls.push_back("close"); }
    long WindowNumber() const override { return 7; }
    void EndApplication() override { calls.push_back("end"); }
    int InstallAll() override {
        calls.push_back("install all");
        return 1;
    }
    // The three arguments are appended as digits, so messages 0, addins 1, settings 1 is recorded
    // as "remove all 011".
    int RemoveAll(int messages, int addins, int settings) override {
        calls.push_back("remove all " + std::to_string(messages) + std::to_string(addins) + std::to_string(settings));
        return 1;
    }

    bool window = false;
    std::vector<std::string> calls;
};

class ComAddinSetupTest : public ::testing::Test {
protected:
    void SetUp() override { CPiloAddinSetupApp::SetInstance(&app_); }
    // The instance pointer refers to a fixture member, so it is cleared before app_ is destroyed.
    void TearDown() override { CPiloAddinSetupApp::SetInstance(nullptr); }

    // Created as COM creates it for a client.
    ComPtr<IPiloAddinSetup2> Create() {
        ComPtr<IPiloAddinSetup2> object;
        EXPECT_EQ(MakeCPiloAddinSetupFactory()->CreateInstance(nullptr, IID_IPiloAddinSetup2,
                                                               reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
                  S_OK);
        return object;
    }

    // Must stay declared above app_, whose initializer passes this object twice, once as window
    // host and once as operations.
    RecordingHost host_;
    CPiloAddinSetupApp app_{host_, host_};
};

TEST_F(ComAddinSetupTest, ComStartedInstanceEndsAtTheLastReleaseUntilShown) {
    app_.SetUserControl(false);
    auto object = Create();
    EXPECT_EQ(app_.Locks(), 1);
    // Starts at -1 so that the 0 read back is known to come from the call; no window exists yet.
    LONG hwnd = -1;
    EXPECT_EQ(object->GetHwnd(&hwnd), S_OK);
    EXPECT_EQ(hwnd, 0);
    // Drops the only reference: the lock count was 1, and without user control the release ends
    // the application.
    object.Reset();
    EXPECT_EQ(host_.calls, std::vector<std::string>{"end"});

    host_.calls.clear();
    app_.SetUserControl(false);
    object = Create();
    EXPECT_EQ(object->Show(), S_OK);
    EXPECT_EQ(object->GetHwnd(&hwnd), S_OK);
    EXPECT_EQ(hwnd, 7);
    object.Reset();
    // Shown: the window outlives the client.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"create", "forward"}));
}

TEST_F(ComAddinSetupTest, AddAndRemoveAllRunHiddenAndClose) {
    app_.SetUserControl(false);
    auto object = Create();
    LONG status = 0;
    EXPECT_EQ(object->AddAddinAll(&status), S_OK);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"create", "hide", "install all", "close"}));
    // The window exists now: one more lock goes before the run.
    host_.calls.clear();
    status = 0;
    EXPECT_EQ(object->RemovAddinAll(&status), S_OK);
    EXPECT_EQ(status, 1);
    // Create took one lock and the run has given it up, which is why "end" heads the list below
    // although the client still holds its object.
    EXPECT_EQ(app_.Locks(), 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"end", "hide", "stop polling", "remove all 011", "close"}));
    object.Reset();
    // The object's own release still counts down, taking the number from 0 to -1.
    EXPECT_EQ(app_.Locks(), -1);
}

TEST_F(ComAddinSetupTest, ErrorInfoAggregationAndTheInterfaceMap) {
    auto object = Create();
    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(errors.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IPiloAddinSetup), S_OK);
    // Even IPiloAddinSetup2, the interface the tests ask the factory for, answers S_FALSE.
    for (const IID* other : {&IID_IPiloAddinSetup2, &IID_IAppletInterface, &IID_IDispatch}) {
        EXPECT_EQ(errors->InterfaceSupportsErrorInfo(*other), S_FALSE);
    }
    for (const IID* iid : {&IID_IDispatch, &IID_IPiloVersion, &IID_IAppletInterface, &IID_IAppletInterface2,
                           &IID_IPiloAddinSetup}) {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())), S_OK);
    }
    IUnknown* aggregated = nullptr;
    // IID_IUnknown is the interface COM requires when aggregating, so the refusal can only be due
    // to the outer object passed in.
    EXPECT_EQ(MakeCPiloAddinSetupFactory()->CreateInstance(object.Get(), IID_IUnknown,
                                                           reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(ComAddinSetupTest, LateBindingReachesOnlyTheOneArgumentHelp) {
    mv::testing::TempDir temp;
    mv::testing::WriteFile(temp / "x.chm", "");
    WriteString(HKEY_LOCAL_MACHINE, kFileInformationKey, "AddinFolder", temp.path().string());
    std::vector<std::string> opened;
    // Records the path in place of opening a viewer. The lambda holds opened by reference, so the
    // opener has to be cleared before this test returns.
    mv::applet::SetHelpOpener([&](HWND, const std::string& path, UINT) {
        opened.push_back(path);
        return true;
    });
    auto object = Create();
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf())), S_OK);
    OLECHAR name[] = u"ShowAddinHelp";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 5);
    OLECHAR other[] = u"ShowAddinHelp2";
    LPOLESTR otherNames[] = {other};
    EXPECT_NE(dispatch->GetIDsOfNames(IID_NULL, otherNames, 1, 0, &id), S_OK);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocString(u"x.chm");
    DISPPARAMS params{&argument, nullptr, 1, 0};
    EXPECT_EQ(dispatch->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // 0x3e9 gets the same single argument as the accepted call, so its failure comes from the id
    // alone.
    EXPECT_NE(dispatch->Invoke(0x3e9, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // Frees the BSTR, so it waits until both Invoke calls have used params, which points at this
    // variant.
    VariantClear(&argument);
    EXPECT_EQ(opened, std::vector<std::string>{(temp / "x.chm").string()});

    // The folders through the interface.
    BSTR folder = nullptr;
    EXPECT_EQ(object->GetAddinFolder(&folder), S_OK);
    // The folder was stored without a trailing separator and comes back with one.
    EXPECT_EQ(std::u16string(folder, SysStringLen(folder)), mv::ToWide(temp.path().string() + "/", CP_ACP));
    SysFreeString(folder);
    mv::applet::SetHelpOpener(nullptr);
}

}  // namespace
}  // namespace mv::addinsetup
