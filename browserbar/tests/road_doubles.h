#pragma once
// Doubles of the bar's road: the page (a view that runs the page's
// functions on an emulated result area, and a small DOM read from that
// area), the band, the page-information server, the helper that plays a
// scripted run, and an engine with its preferences.

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "browserbar/translation_bar.h"
#include "interfaces/applet.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/helper_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "testsupport/stub_engine.h"
#include "testsupport/stub_helper.h"
#include "testsupport/stub_info_server.h"

namespace mv::browserbar::testing {

// ---------------------------------------------------------------- the page's objects

// Late-bound by a fixed table of member names.
class DomObject : public ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

protected:
    // The member by its name; E_NOTIMPL for one this object lacks.
    virtual HRESULT Member(const std::u16string& name, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;
};

class DomElement final : public DomObject {
public:
    std::u16string tag;  // upper case, as the page's tagName
    std::u16string id;
    std::u16string text;
    DomElement* parent = nullptr;
    std::vector<ComPtr<DomElement>> children;
    // What the bar did to it.
    std::u16string color;
    std::u16string innerHtml;
    int focused = 0;

    // The first element below (or at) this one that passes the test.
    DomElement* Find(const std::function<bool(const DomElement&)>& test);
    void Descendants(std::vector<DomElement*>& out);

protected:
    HRESULT Member(const std::u16string& name, WORD flags, DISPPARAMS* params, VARIANT* result) override;
};

class DomEvent final : public DomObject {
public:
    DomEvent(long x, long y) : x(x), y(y) {}
    long x, y;
    bool bubbleCancelled = false;

protected:
    HRESULT Member(const std::u16string& name, WORD flags, DISPPARAMS* params, VARIANT* result) override;
};

// The page's "result" area read by an HTML parser into elements.
ComPtr<DomElement> ParsePage(const std::u16string& resultHtml);

// ---------------------------------------------------------------- the band

class FakeView final : public BarView {
public:
    TranslationBar* bar = nullptr;
    // Function runs wait for Flush (the page reads later).
    bool deferred = false;
    std::vector<std::u16string> functions;
    std::u16string result = u"\u00a0";
    bool stopVisible = false;
    bool boxEnabled = true;
    std::vector<std::thread::id> threads;
    ComPtr<IDispatch> hit;

    void RunFunction(PageFunction function, long argument) override;
    ComPtr<IDispatch> ElementFromPoint(long, long) override { return hit; }
    void Flush();

private:
    void Apply(PageFunction function);
    std::vector<PageFunction> queued_;
};

class FakeHost final : public BarHost {
public:
    std::vector<BandMessage> posted;
    void PostBandMessage(BandMessage message) override { posted.push_back(message); }
    long BrowserWindow() override { return 77; }
};

// ---------------------------------------------------------------- outside objects

class FakePreferences final : public mv::testing::StubTranslationPreferences {
public:
    std::map<std::u16string, std::u16string> values;

    void SetDictionaries(const std::vector<std::u16string>& names, bool ended = true);
    std::vector<std::u16string> Dictionaries() const;

    HRESULT get_Preference(BSTR name, BSTR* value) override;
    HRESULT put_Preference(BSTR name, BSTR value) override;
    HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override;
    HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override;
    HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override;
};

class FakeEngine final : public mv::testing::StubTranslationEngine {
public:
    ComPtr<FakePreferences> preferences = MakeComObject<FakePreferences>();
    int preferencesPut = 0;

    HRESULT get_Preferences(IDispatch** out) override { return preferences.As<IDispatch>().CopyTo(out); }
    HRESULT put_Preferences(IDispatch*) override;
};

class FakeInfoServer final : public mv::testing::StubInfoServer {
public:
    std::u16string pair = u"English to Japanese";
    std::vector<std::u16string> lists[4];
    std::map<long, long> layouts;
    bool failReads = false;
    bool failLayout = false;
    int pairReads = 0;
    int listReads = 0;
    std::vector<long> windows;

    HRESULT GetTechnicalDictionariesToAdd(LONG window, VARIANT* out) override { return List(0, window, out); }
    HRESULT GetUserDictionariesToAdd(LONG window, VARIANT* out) override { return List(1, window, out); }
    HRESULT GetTechnicalDictionariesToRemove(LONG window, VARIANT* out) override { return List(2, window, out); }
    HRESULT GetUserDictionariesToRemove(LONG window, VARIANT* out) override { return List(3, window, out); }
    HRESULT GetEnginePair(LONG window, BSTR* out) override;
    HRESULT SetLayout(LONG window, LONG layout) override;
    HRESULT SetNamedValue(LONG window, BSTR name, BSTR value) override;
    // "<window>:<name>=<value>" of every named value stored.
    std::vector<std::u16string> named;

private:
    HRESULT List(int which, LONG window, VARIANT* out);
};

// Records every call; a started run waits for the test to play it.
class RecordingHelper final : public mv::testing::StubXlateHelper {
public:
    std::vector<std::u16string> calls;
    ComPtr<FakeEngine> engine = MakeComObject<FakeEngine>();
    // The engine given by the pair "Other pair".
    ComPtr<FakeEngine> otherEngine = MakeComObject<FakeEngine>();
    ComPtr<IDispatch> held;     // the engine the helper holds
    ComPtr<IDispatch> filter;   // the run's filter, while it runs

    // The run as the engine plays it: the progress question, the whole
    // source, one sentence per (consumed, output), then Done.
    void PlayRun(const std::vector<std::pair<int, std::u16string>>& sentences, bool normally = true);
    void Progress();
    void Note(int characters);
    std::u16string ReadAll();
    void Sentence(int consumed, const std::u16string& output);
    void Finish(bool normally);
    // The names of the calls without SetCurrentEngine.
    std::vector<std::u16string> CallsWithoutEngine() const;

    HRESULT SetEnginePair(BSTR value) override;
    HRESULT GetCurrentEngine(IDispatch** out) override;
    HRESULT GetNeedCodePage(BSTR, LONG* source, LONG* target) override;
    HRESULT StartTranslate(IDispatch* dispFilter) override;
    HRESULT StopTranslate() override;
    HRESULT GetAppFontInfo(BSTR, BSTR* source, BSTR* target, INT* sourceSize, INT* targetSize) override;
    HRESULT SetCurrentEngine(IDispatch* dispEngine) override;
    HRESULT GetCurrentEnginePair(BSTR* pair) override;

private:
    std::u16string pair_;
};

// The user-dictionary editor: records each Command as "<direction>:<word>".
class RecordingEditor final : public ComObject<IAppletInterface2> {
public:
    std::vector<std::u16string> commands;
    int windowAsks = 0;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IAppletInterface || riid == IID_IPiloVersion || riid == IID_IDispatch) {
            *out = static_cast<IAppletInterface2*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, out);
    }

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT GetVersion(BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT Show() override { return S_OK; }
    HRESULT PanelCommand(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT Command(LONG command, BSTR text) override;
    HRESULT GetHwnd(LONG* window) override {
        ++windowAsks;
        *window = 7;
        return S_OK;
    }
};

// Serves an object in this process under a ProgID until destroyed; with
// CLSCTX_LOCAL_SERVER other processes reach it too.
class RegisteredObject {
public:
    RegisteredObject(const char* progId, const char* clsid, IUnknown* object, DWORD context = CLSCTX_INPROC_SERVER);
    ~RegisteredObject();
    RegisteredObject(const RegisteredObject&) = delete;
    RegisteredObject& operator=(const RegisteredObject&) = delete;

private:
    std::string progId_;
    std::string clsid_;
    DWORD cookie_ = 0;
};

}  // namespace mv::browserbar::testing
