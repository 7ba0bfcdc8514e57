/*
 * Carries out the parts of the doubles that need Win32 or COM services: handing out look-up
 * results, making engines, registering class objects and building filters. A look-up calls the
 * callback at once, posts the calls to the client thread's message queue, or gives no results. The
 * registrations write ProgID keys and register class factories, so a client that starts from a
 * ProgID ends at a double whose state the test shares. A filter and the separate objects it gives
 * out for its interfaces write to one FilterRecord, which stays readable after the filter is gone.
 */
#include "helper/tests/helper_test_doubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "platform/win32/threads.h"

namespace mv::helper::testing {

namespace {

// Runs a function on a thread through its message queue.
void PostCall(DWORD thread, std::function<void()> call) {
    // The function lives on the heap because it has to outlive this call. Once the message is
    // posted, the pointer in LPARAM belongs to the trampoline on the receiving thread.
    auto* held = new std::function<void()>(std::move(call));
    auto trampoline = [](LPARAM argument) {
        // Taking ownership before the call frees the function even when it throws.
        std::unique_ptr<std::function<void()>> function(reinterpret_cast<std::function<void()>*>(argument));
        (*function)();
    };
    // A lambda without captures converts to a plain function pointer, which fits in WPARAM. The
    // receiving message loop has to call it with the LPARAM, or the function neither runs nor is
    // freed.
    void (*entry)(LPARAM) = trampoline;
    if (!PostThreadMessageW(thread, WM_MV_THREAD_CALL, reinterpret_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(held))) {
        // After a failed post no trampoline will run, so ownership is still here.
        delete held;
        ADD_FAILURE() << "the call could not be posted to the client thread";
    }
}

}  // namespace

// Hands over the results in order and keeps the callback's answer to each. Two accepted results
// leave three answers, the third for the closing null; a failure on the first result leaves just
// one.
void ScriptedBrowsing::Deliver(IDictionaryBrowsingLookupResultCallback* callback) {
    for (const ComPtr<IDispatch>& item : results) {
        const HRESULT answer = callback->LookupResult(item.Get());
        callbackAnswers.push_back(answer);
        // A failing answer ends the delivery at once, without the closing null item.
        if (FAILED(answer)) return;
    }
    callbackAnswers.push_back(callback->LookupResult(nullptr));
}

HRESULT ScriptedBrowsing::Lookup(BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS, IDispatch* callback) {
    // The arguments are kept before any failure is returned, so a test can check them for a
    // refused look-up too.
    lastArguments = {std::u16string(BstrView(text)), std::u16string(BstrView(lookupOn)),
                     std::u16string(BstrView(lookupMode)), std::u16string(BstrView(lookupPOS))};
    // Only failure codes stop here; the callback has not been touched yet.
    if (FAILED(lookupResult)) return lookupResult;
    ComPtr<IDictionaryBrowsingLookupResultCallback> receiver;
    if (FAILED(callback->QueryInterface(IID_IDictionaryBrowsingLookupResultCallback,
                                        receiver.ReleaseAndGetVoidAddressOf())))
        return E_NOINTERFACE;
    switch (delivery) {
        case Delivery::Inline:
            // The callback has received everything before Lookup returns.
            Deliver(receiver.Get());
            break;
        case Delivery::FromAnotherThread: {
            const DWORD client = GetCurrentThreadId();
            // The client thread's queue exists before anything is posted to it.
            MSG message;
            // PM_NOREMOVE leaves a message that is already waiting in the queue for the client's
            // own loop.
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            // The posted call can run long after Lookup has returned, so it holds references to
            // both this object and the callback.
            ComPtr<ScriptedBrowsing> self(this);
            // The worker thread only posts; the results are delivered on the client thread when it
            // next handles its messages. Joining means the post has been tried before Lookup
            // returns, not that the results have arrived.
            std::thread([client, self, receiver] {
                PostCall(client, [self, receiver] {
                    if (self->duringWait) self->duringWait();
                    self->Deliver(receiver.Get());
                });
            }).join();
            break;
        }
        case Delivery::Never:
            break;
    }
    return S_OK;
}

// Clears the out pointer first, so both a start failure and a missing engine leave null in it.
HRESULT FakeSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
    *engine = nullptr;
    if (FAILED(startFailure)) return startFailure;
    ++enginesMade;
    // Success with a null engine is a case of its own, and it still counts in enginesMade.
    if (answerNoEngine) return S_OK;
    // The engine holds a reference to this description, while the description keeps none to the
    // engine, so no cycle arises.
    ComPtr<FakeEngine> made = MakeComObject<FakeEngine>(ComPtr<FakeSpecification>(this));
    return made.As<IDispatch>().CopyTo(engine);
}

namespace {

class PairPreferencesFactory final : public ComObject<IClassFactory> {
public:
    explicit PairPreferencesFactory(std::shared_ptr<PairPreferencesDouble::Script> script) : script_(std::move(script)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        // Each instance is a new object over the same script, so counts and lists are shared
        // between all instances.
        return MakeComObject<PairPreferencesDouble>(script_)->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<PairPreferencesDouble::Script> script_;
};

// Stores the class id as the default value of the ProgID's CLSID subkey, which is where
// CLSIDFromProgID looks it up.
void WriteProgId(const char* progId, const char* clsid) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    // A REG_SZ size includes the terminating zero, hence the length plus one.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid),
                   static_cast<DWORD>(std::strlen(clsid) + 1));
    RegCloseKey(key);
}

}  // namespace

PairPreferencesRegistration::PairPreferencesRegistration(std::shared_ptr<PairPreferencesDouble::Script> script) {
    // The id strings have to name the same classes as the CLSID constants below; otherwise a
    // client that starts from the ProgID would not reach these factories.
    WriteProgId("PiloEJTransPref.EJPreferences", "{E49E0919-3468-41FA-ABE6-68E958B06952}");
    WriteProgId("PiloJETransPref.JEPreferences", "{6F3C5E12-7A41-4B8E-9D2C-51E0A4C8B301}");
    for (const CLSID& clsid : {CLSID_EJPreferences, CLSID_JEPreferences}) {
        DWORD cookie = 0;
        // Both classes get a factory of their own over the one script, so the two language pairs
        // share their state.
        ComPtr<PairPreferencesFactory> factory = MakeComObject<PairPreferencesFactory>(script);
        CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        cookies_.push_back(cookie);
    }
}

PairPreferencesRegistration::~PairPreferencesRegistration() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
}

LocatorRegistration::LocatorRegistration(ComPtr<LocatorDouble> locator) {
    WriteProgId("TenzoEngineLocator.Locator", "{5F0C1A03-2B3C-4D5E-8F90-A1B2C3D4E5F6}");
    CLSID clsid{};
    // The id is read back through the ProgID, so the key has to be written first.
    CLSIDFromProgID(u"TenzoEngineLocator.Locator", &clsid);
    CoRegisterClassObject(clsid, MakeComObject<LocatorFactory>(std::move(locator)).Get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie_);
}

LocatorRegistration::~LocatorRegistration() { CoRevokeClassObject(cookie_); }

namespace {

class Filter;

// One interface of a filter other than IXlateHelperInfo, as an object of
// its own that records its calls in the filter's record.
class SourceFacet final : public DispatchObject<DispatchImpl<ITranslationSource>> {
public:
    explicit SourceFacet(std::shared_ptr<FilterRecord> record) : record_(std::move(record)) {}
    // The whole text comes with the first read and an empty string with later ones, always with
    // S_OK. The flag sits in the shared record, so a read through IXlateHelperInfo uses up the
    // text for this object as well.
    HRESULT ReadCharacters(BSTR* data) override {
        record_->calls.push_back("source.ReadCharacters");
        *data = NewText(record_->textGiven ? u"" : record_->text);
        record_->textGiven = true;
        return S_OK;
    }

private:
    std::shared_ptr<FilterRecord> record_;
};

class SinkFacet final : public DispatchObject<DispatchImpl<ITranslationSink>> {
public:
    explicit SinkFacet(std::shared_ptr<FilterRecord> record) : record_(std::move(record)) {}
    HRESULT WriteCharacters(BSTR data) override {
        record_->calls.push_back("sink.WriteCharacters");
        record_->written.emplace_back(BstrView(data));
        return S_OK;
    }

private:
    std::shared_ptr<FilterRecord> record_;
};

class FancySinkFacet final : public DispatchObject<DispatchImpl<IFancyTranslationSink>> {
public:
    explicit FancySinkFacet(std::shared_ptr<FilterRecord> record) : record_(std::move(record)) {}
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          INT, BSTR outputText) override {
        record_->calls.push_back("fancy.WriteSentence");
        // Only the output text is kept; the ten variants and the number are ignored.
        record_->written.emplace_back(BstrView(outputText));
        return S_OK;
    }

private:
    std::shared_ptr<FilterRecord> record_;
};

class ProgressFacet final : public DispatchObject<DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit ProgressFacet(std::shared_ptr<FilterRecord> record) : record_(std::move(record)) {}
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        record_->calls.push_back("progress.NotificationFrequency");
        *frequency = 0;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override {
        record_->calls.push_back("progress.NoteBytesProcessed");
        return S_OK;
    }
    HRESULT Done(LONG) override {
        record_->calls.push_back("progress.Done");
        // PostQuitMessage acts on the calling thread, so the message loop that ends is that of the
        // thread reporting Done.
        if (record_->quitOnDone) PostQuitMessage(0);
        return S_OK;
    }

private:
    std::shared_ptr<FilterRecord> record_;
};

class Filter final : public DispatchObject<DispatchImpl<IXlateHelperInfo>> {
public:
    Filter(unsigned facets, std::shared_ptr<FilterRecord> record) : facets_(facets), record_(std::move(record)) {}
    // The separate interface objects hold the record but not the filter, so this flag can be set
    // while some of them are still alive.
    ~Filter() override { record_->released = true; }

    // Answers by the facet bits. With kSource and kSink (2 + 4 = 6), a client gets
    // ITranslationSource and ITranslationSink, while the other three interfaces give
    // E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // These two are answered whatever the facets, so a filter with no facets can still be
        // passed around as IDispatch.
        if (riid == IID_IUnknown || riid == IID_IDispatch) return DispatchObject::QueryInterface(riid, out);
        if (riid == IID_IXlateHelperInfo)
            return (facets_ & kInfo) ? DispatchObject::QueryInterface(riid, out) : E_NOINTERFACE;
        // Every successful query makes a new object, so state that must last between queries
        // belongs in the record.
        if (riid == IID_ITranslationSource && (facets_ & kSource))
            return MakeComObject<SourceFacet>(record_)->QueryInterface(riid, out);
        if (riid == IID_ITranslationSink && (facets_ & kSink))
            return MakeComObject<SinkFacet>(record_)->QueryInterface(riid, out);
        if (riid == IID_IFancyTranslationSink && (facets_ & kFancySink))
            return MakeComObject<FancySinkFacet>(record_)->QueryInterface(riid, out);
        if (riid == IID_ISimpleTranslationProgress && (facets_ & kProgress))
            return MakeComObject<ProgressFacet>(record_)->QueryInterface(riid, out);
        return E_NOINTERFACE;
    }

    HRESULT NotificationFrequency(FLOAT* value) override {
        record_->calls.push_back("info.NotificationFrequency");
        *value = 0;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override {
        record_->calls.push_back("info.NoteBytesProcessed");
        return S_OK;
    }
    HRESULT Done(LONG) override {
        record_->calls.push_back("info.Done");
        if (record_->quitOnDone) PostQuitMessage(0);
        return S_OK;
    }
    HRESULT ReadCharacters(BSTR* data) override {
        record_->calls.push_back("info.ReadCharacters");
        *data = NewText(record_->textGiven ? u"" : record_->text);
        record_->textGiven = true;
        return S_OK;
    }
    HRESULT WriteCharacters(BSTR data) override {
        record_->calls.push_back("info.WriteCharacters");
        record_->written.emplace_back(BstrView(data));
        return S_OK;
    }
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          INT, BSTR outputText) override {
        record_->calls.push_back("info.WriteSentence");
        record_->written.emplace_back(BstrView(outputText));
        return S_OK;
    }

private:
    unsigned facets_;
    std::shared_ptr<FilterRecord> record_;
};

}  // namespace

// The caller should keep its own pointer to the record in order to read it after the filter is
// released.
ComPtr<IDispatch> MakeFilter(unsigned facets, std::shared_ptr<FilterRecord> record) {
    return MakeComObject<Filter>(facets, std::move(record)).As<IDispatch>();
}

}  // namespace mv::helper::testing
