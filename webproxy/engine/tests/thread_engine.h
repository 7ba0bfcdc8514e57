#pragma once
// A stand-in engine of the add-in line for page runs: on a thread of its
// own it reads the page and writes either the fixed passages it was given
// for every piece read, or (with none given) the whole page passage by
// passage, one call each, every text as "[J:"+text+"]"; then it logs the
// errors it was given and reports Done. Terminate ends the run early, as
// the engine's own does. Its preferences keep what they are given and find
// every dictionary valid, so that it can also be made through the engine
// locator and configured as the multilingual proxy does.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/variant.h"
#include "testsupport/stub_engine.h"

namespace mv::webproxy::testing {

// The page cut into passages (the tags before a text and that text), each
// text wrapped as a translation: "<P>Hello.<P>Bye." gives "<P>[J:Hello.]"
// and "<P>[J:Bye.]".
inline std::vector<std::u16string> BracketedPassages(const std::u16string& page) {
    std::vector<std::u16string> passages(1);
    std::u16string text;
    bool inTag = false;
    for (char16_t c : page) {
        if (!inTag && c == u'<') {
            if (!text.empty()) {
                passages.back() += u"[J:" + text + u"]";
                text.clear();
                passages.emplace_back();
            }
            inTag = true;
        }
        (inTag ? passages.back() : text) += c;
        if (inTag && c == u'>') inTag = false;
    }
    if (!text.empty()) passages.back() += u"[J:" + text + u"]";
    if (passages.back().empty()) passages.pop_back();
    return passages;
}

class KeepingPreferences final : public mv::testing::StoredTranslationPreferences {
public:
    HRESULT Validate(IDispatch*) override { return S_OK; }
    HRESULT ValidateDictionary(BSTR, IDispatch*) override { return S_OK; }
};

class ThreadEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>,
                                                      atl::DispatchImpl<IBackgroundTranslation2>> {
public:
    ~ThreadEngine() override {
        if (!worker.joinable()) return;
        // The run's sink holds the engine, and the worker lets go of the sink
        // after Done: when the caller has already let go, the engine goes on
        // its own worker, which cannot wait for itself. Nothing of the engine
        // is used after that point, so the worker may end on its own.
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }
    HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch** object) override {
        if (!object) return E_POINTER;
        *object = preferences.Get();
        if (*object) (*object)->AddRef();
        return S_OK;
    }
    HRESULT put_Preferences(IDispatch* object) override {
        preferences = ComPtr<IDispatch>(object);
        return S_OK;
    }
    HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_ErrorInterface(IDispatch* errors) override {
        errorInterface = errors;
        return S_OK;
    }
    HRESULT GetDefaultPreferences(IDispatch** object) override {
        if (!object) return E_POINTER;
        return MakeComObject<KeepingPreferences>()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object));
    }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                             IDispatch** background) override {
        ComPtr<ITranslationSource> in = ComPtr<IDispatch>(source).As<ITranslationSource>();
        ComPtr<ITranslationSink> out = ComPtr<IDispatch>(sink).As<ITranslationSink>();
        ComPtr<ISimpleTranslationProgress> done = ComPtr<IDispatch>(progress).As<ISimpleTranslationProgress>();
        ComPtr<ITranslationError> log = errorInterface.As<ITranslationError>();
        worker = std::thread([this, in, out, done, log] {
            std::u16string page;
            while (!terminated) {
                Bstr piece;
                if (FAILED(in->ReadCharacters(piece.ReleaseAndGetAddressOf())) || piece.View().empty()) break;
                if (passages.empty()) page += piece.View();
                for (const std::u16string& passage : passages) out->WriteCharacters(Bstr(passage).Get());
            }
            for (const std::u16string& passage : BracketedPassages(page)) {
                if (terminated) break;
                if (pause.count() > 0) std::this_thread::sleep_for(pause);
                out->WriteCharacters(Bstr(passage).Get());
            }
            finished = std::chrono::steady_clock::now();
            for (const auto& [severity, code, argument] : errors) {
                if (log) log->LogError(severity, code, Variant(argument), Variant(), Variant(), Variant(), nullptr);
            }
            done->Done(terminated ? 0 : 1);
            if (afterDone) afterDone();
        });
        return QueryInterface(IID_IDispatch, reinterpret_cast<void**>(background));
    }
    HRESULT Terminate() override {
        terminated = true;
        ++terminations;
        return S_OK;
    }
    HRESULT get_Progress(int*) override { return E_NOTIMPL; }
    HRESULT get_Running(LONG*) override { return E_NOTIMPL; }
    HRESULT Start(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_TranslationContextResult(IDispatch**) override { return E_NOTIMPL; }

    std::vector<std::u16string> passages;
    std::vector<std::tuple<LONG, LONG, LONG>> errors;
    ComPtr<IDispatch> errorInterface;
    ComPtr<IDispatch> preferences;
    std::atomic<bool> terminated{false};
    std::atomic<int> terminations{0};
    // Time taken per passage, as a real engine's translation takes.
    std::chrono::milliseconds pause{0};
    std::chrono::steady_clock::time_point finished;
    // Run on the worker after Done, before it lets go of the run's objects.
    std::function<void()> afterDone;
    std::thread worker;
};

}  // namespace mv::webproxy::testing
