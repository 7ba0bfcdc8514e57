/*
 * Stands in for the viewer's locator, helper and dictionary control by writing each ProgID's CLSID
 * to the registry and registering a class object that creates the double. The doubles share the
 * one State(): a test fills in the answers there first, then reads back the recorded calls. An
 * engine made by EngineOfPair goes out through the helper and comes back to the control, which
 * turns its address into the pair's name again. ResetState clears that script and record but
 * leaves the registrations in place.
 */
#include "dictviewer/tests/viewer_test_doubles.h"

#include <algorithm>

#include "platform/atl/server/class_factory.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win32/registry.h"

namespace mv::dictviewer::testing {

namespace {

std::string Narrow(std::u16string_view text) { return Bstr(text).Utf8(); }

void RegisterProgId(const char* progId, const char* clsid) {
    HKEY key = nullptr;
    const std::string path = std::string(progId) + "\\CLSID";
    RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    // The null value name writes the key's default value, and the size of a REG_SZ counts the
    // terminating zero.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                   static_cast<DWORD>(std::string(clsid).size() + 1));
    RegCloseKey(key);
}

// Only LanguagePairs is scripted; the other queries answer E_NOTIMPL.
class LocatorDouble final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngineLocator>> {
public:
    // The call is counted even when it is scripted to fail, and a failure leaves the caller's
    // VARIANT untouched. An empty list succeeds with an array of no elements.
    HRESULT LanguagePairs(LONG, VARIANT* pairs) override {
        ++State().locatorCalls;
        if (FAILED(State().locatorResult)) return State().locatorResult;
        const auto& list = State().pairs;
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(list.size()));
        for (LONG i = 0; i < static_cast<LONG>(list.size()); ++i) {
            Bstr text{std::u16string_view(list[static_cast<std::size_t>(i)])};
            // SafeArrayPutElement stores a copy of the string, so text may free its own at the end
            // of each pass.
            SafeArrayPutElement(array, &i, text.Get());
        }
        V_VT(pairs) = VT_ARRAY | VT_BSTR;
        // The array now belongs to the caller, who frees it by clearing the VARIANT.
        V_ARRAY(pairs) = array;
        return S_OK;
    }
    HRESULT SourceLanguages(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT TargetLanguages(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineNames(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineNamesForLanguagePair(BSTR, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT LanguagePairsForEngine(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineSpecificationsForLanguagePair(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineSpecifications(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EngineSpecificationByName(BSTR, IDispatch**) override { return E_NOTIMPL; }
};

// Any object serves as an engine: the doubles only compare identities.
class EngineDouble final : public atl::DispatchObject<atl::DispatchImpl<ITransDictCallback>> {
public:
    HRESULT RequestLookup(BSTR) override { return E_NOTIMPL; }
    HRESULT Notify() override { return E_NOTIMPL; }
    HRESULT LookupFinished() override { return E_NOTIMPL; }
};

class HelperDouble final : public atl::DispatchObject<atl::DispatchImpl<ITZXlateHelper>> {
public:
    HRESULT SetEnginePair(BSTR bstrPair) override {
        const std::u16string pair(BstrView(bstrPair));
        const auto& refused = State().refusedPairs;
        // A refused pair leaves the earlier one current. Pairs are not checked against
        // State().pairs, so one that the locator never listed is accepted.
        if (std::find(refused.begin(), refused.end(), pair) != refused.end()) return E_INVALIDARG;
        pair_ = Narrow(pair);
        return S_OK;
    }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT Unused9() override { return E_NOTIMPL; }
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT Unused11() override { return E_NOTIMPL; }
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT Unused13() override { return E_NOTIMPL; }
    HRESULT Unused14() override { return E_NOTIMPL; }
    HRESULT Unused15() override { return E_NOTIMPL; }
    HRESULT Unused16() override { return E_NOTIMPL; }
    HRESULT Unused17() override { return E_NOTIMPL; }
    HRESULT Unused18() override { return E_NOTIMPL; }
    // Until a pair has been accepted this succeeds with a null engine. Otherwise Detach hands the
    // caller a reference of its own, beside the one State() keeps.
    HRESULT GetCurrentEngine(IDispatch** dispEngine) override {
        *dispEngine = pair_.empty() ? nullptr : ComPtr<IDispatch>(EngineOfPair(pair_)).Detach();
        return S_OK;
    }

private:
    std::string pair_;
};

class ControlDouble final : public atl::DispatchObject<atl::DispatchImpl<ITransDictControl>> {
public:
    HRESULT LookupText(BSTR text) override {
        State().calls.push_back("lookup:" + Narrow(BstrView(text)));
        // The callback runs inside LookupText, so the viewer hears of the end before it has the
        // return value. A failing result never calls back.
        if (SUCCEEDED(State().lookupResult) && State().finishAtOnce && State().callback)
            State().callback->LookupFinished();
        return State().lookupResult;
    }
    HRESULT AttachEngine(IDispatch* engine, LONG, IDispatch* callback, LONG) override {
        // Engines are told apart by address alone; one that EngineOfPair did not make, null
        // included, is recorded as "?".
        const auto found = State().enginePairs.find(engine);
        State().calls.push_back("attach:" + (found == State().enginePairs.end() ? std::string("?") : found->second));
        // The previous callback is let go first, so attaching with a null callback leaves none to
        // be told of the end of a look-up.
        State().callback = nullptr;
        if (callback) callback->QueryInterface(IID_ITransDictCallback, State().callback.ReleaseAndGetVoidAddressOf());
        return S_OK;
    }
};

constexpr char kLocatorClsid[] = "{0D6D2F1A-6C51-4C1B-9E62-3B7C1D2E4F01}";
constexpr char kHelperClsid[] = "{0D6D2F1A-6C51-4C1B-9E62-3B7C1D2E4F02}";
constexpr char kControlClsid[] = "{0D6D2F1A-6C51-4C1B-9E62-3B7C1D2E4F03}";

template <class T>
DWORD Install(const char* progId, const char* clsidText) {
    RegisterProgId(progId, clsidText);
    // The registry text keeps its braces, while MakeGuid gets what is between them: 36 of the 38
    // characters.
    const std::string bare(clsidText + 1, clsidText + std::string(clsidText).size() - 1);
    DWORD cookie = 0;
    CoRegisterClassObject(MakeGuid(bare.c_str()), atl::ClassFactory<T>::Create().Get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    return cookie;
}

}  // namespace

DoubleState& State() {
    static DoubleState state;
    return state;
}

// Drops the engines and their address table together, so an address that is reused later cannot
// carry an old pair's name. Pointers obtained from EngineOfPair before this call must not be used
// after it.
void ResetState() { State() = DoubleState{}; }

// Makes the engine at the first request and returns the same one until ResetState. The pointer is
// borrowed: State() holds the reference.
IDispatch* EngineOfPair(const std::string& pair) {
    ComPtr<IDispatch>& engine = State().engines[pair];
    if (!engine) {
        auto made = MakeComObject<EngineDouble>();
        engine = static_cast<IDispatch*>(static_cast<atl::DispatchImpl<ITransDictCallback>*>(made.Get()));
        State().enginePairs[engine.Get()] = pair;
    }
    return engine.Get();
}

DWORD InstallLocatorDouble() { return Install<LocatorDouble>("TZTranslationEngineLocator.Locator", kLocatorClsid); }
DWORD InstallHelperDouble() { return Install<HelperDouble>("TZHelper.XlateHelper", kHelperClsid); }
DWORD InstallControlDouble() { return Install<ControlDouble>("TZDictTools.TransDictControl", kControlClsid); }

}  // namespace mv::dictviewer::testing
