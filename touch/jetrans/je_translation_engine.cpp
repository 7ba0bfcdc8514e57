/*
 * Translates Japanese text sentence by sentence through a word list, either at once into a BSTR or
 * on a worker thread that writes to a client's sink. Both ways cut the text at the offsets from
 * FindJapaneseSentenceEnds and hold one word list for the whole call or run. For a background run,
 * StartTranslation makes an object whose thread reads the whole source, writes the sentences and
 * then reports the end. Two atomic flags link that thread with the client: one asks it to stop,
 * the other says it has finished. The engine's mutex guards its preferences and error interface,
 * not the translation.
 */
#include "touch/jetrans/je_translation_engine.h"

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"
#include "touch/jetrans/je_preferences.h"
#include "touch/jetrans/je_word_list.h"

namespace mv::jetrans {
namespace {

// Everything the source holds: ReadCharacters until it gives an empty text.
HRESULT ReadAll(IDispatch* sourceObject, std::u16string& text) {
    if (!sourceObject) return E_INVALIDARG;
    ComPtr<ITranslationSource> source;
    // A source without the reading interface is treated as a bad argument.
    if (FAILED(sourceObject->QueryInterface(IidOf<ITranslationSource>(), source.ReleaseAndGetVoidAddressOf())) ||
        !source)
        return E_INVALIDARG;
    for (;;) {
        Bstr piece;
        const HRESULT result = source->ReadCharacters(piece.ReleaseAndGetAddressOf());
        if (FAILED(result)) return result;
        // An empty piece is the end mark, so a source that never gives one keeps this loop
        // running.
        if (piece.Empty()) return S_OK;
        text.append(piece.View());
    }
}

// One background run: reads the source, writes each sentence to the sink
// and reports the end to the progress object.
class JEBackgroundTranslation final : public atl::DispatchObject<atl::DispatchImpl<IBackgroundTranslation>> {
public:
    // The worker holds a reference to this object, so the last release may happen on the worker
    // itself. A thread cannot join itself, so it is detached then; on another thread the
    // destructor waits for it. Destroying a std::thread that is still joinable would end the
    // process.
    ~JEBackgroundTranslation() override {
        terminate_ = true;
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id())
                worker_.detach();
            else
                worker_.join();
        }
    }

    // Call once per object: assigning to a worker_ that is still joinable would end the process.
    // The three pointers are stored before the thread starts because Run reads them without a
    // lock.
    HRESULT Begin(IDispatch* source, IDispatch* sink, IDispatch* progress) {
        source_ = source;
        sinkObject_ = sink;
        progressObject_ = progress;
        // This reference travels in the thread's lambda and keeps the object alive when the client
        // releases its own early.
        ComPtr<JEBackgroundTranslation> self(this);
        worker_ = std::thread([self] { self->Run(); });
        return S_OK;
    }

    // Sets the flag and returns without waiting. The worker looks at it before each sentence, so a
    // sentence in hand is still written, and reading the source is not cut short.
    HRESULT Terminate() override {
        terminate_ = true;
        return S_OK;
    }
    HRESULT get_Progress(int* progress) override {
        if (!progress) return E_POINTER;
        *progress = done_ ? 100 : 0;
        return S_OK;
    }
    HRESULT get_Running(LONG* running) override {
        if (!running) return E_POINTER;
        *running = done_ ? 0 : 1;
        return S_OK;
    }
    HRESULT Start(IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetErrorInterface(IUnknown** errorInterface) override {
        if (!errorInterface) return E_POINTER;
        *errorInterface = nullptr;
        return S_OK;
    }
    HRESULT SetErrorInterface(IUnknown*) override { return S_OK; }

private:
    void Run() {
        bool normal = false;
        std::u16string text;
        if (SUCCEEDED(ReadAll(source_.Get(), text))) {
            normal = WriteSentences(text);
        }
        // Set before Done is called, so a client that asks get_Running from inside that callback
        // already sees 0.
        done_ = true;
        ComPtr<ISimpleTranslationProgress> progress;
        if (progressObject_)
            progressObject_->QueryInterface(IidOf<ISimpleTranslationProgress>(), progress.ReleaseAndGetVoidAddressOf());
        // Source and sink are released before the report, so this run no longer holds them when
        // the client hears of the end.
        source_.Reset();
        sinkObject_.Reset();
        // Reports 1 when the sentences were written and no stop was asked for. A Terminate that
        // arrives after the last sentence still turns this into 0.
        if (progress) progress->Done(normal && !terminate_ ? 1 : 0);
        progressObject_.Reset();
    }

    bool WriteSentences(const std::u16string& text) {
        ComPtr<IFancyTranslationSink> fancy;
        ComPtr<ITranslationSink> plain;
        if (!sinkObject_) return false;
        sinkObject_->QueryInterface(IidOf<IFancyTranslationSink>(), fancy.ReleaseAndGetVoidAddressOf());
        // The plain interface is asked for when the fancy one is missing; a sink with neither
        // fails the run.
        if (!fancy) sinkObject_->QueryInterface(IidOf<ITranslationSink>(), plain.ReleaseAndGetVoidAddressOf());
        if (!fancy && !plain) return false;
        const std::shared_ptr<const JEWordList> words = CurrentWordList();
        std::size_t previous = 0;
        for (const unsigned end : FindJapaneseSentenceEnds(text)) {
            if (terminate_) return false;
            // Ends are offsets from the start of the text, in UTF-16 units: ends 5 and 9 give
            // units 0 to 4, then 5 to 8.
            const std::u16string_view sentence = std::u16string_view(text).substr(previous, end - previous);
            Bstr translation(std::u16string_view(words->Translate(sentence)));
            HRESULT result = S_OK;
            if (fancy) {
                VARIANT arrays[10];
                for (VARIANT& array : arrays) MakeNumberArray({}, &array);
                // The number arrays go out empty; the sink gets the sentence's source length and
                // its translation. The arrays remain ours and are cleared after the call.
                result = fancy->WriteSentence(arrays[0], arrays[1], arrays[2], arrays[3], arrays[4], arrays[5],
                                              arrays[6], arrays[7], arrays[8], arrays[9],
                                              static_cast<int>(end - previous), translation.Get());
                for (VARIANT& array : arrays) VariantClear(&array);
            } else {
                result = plain->WriteCharacters(translation.Get());
            }
            // A sink that returns a failure stops the run, and Done then gets 0.
            if (FAILED(result)) return false;
            previous = end;
        }
        return true;
    }

    // Set by Begin, then used and released on the worker thread.
    ComPtr<IDispatch> source_, sinkObject_, progressObject_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> done_{false};
    std::thread worker_;
};

}  // namespace

// Makes a zero-based array of 32-bit unsigned numbers; an empty vector gives an array of length 0,
// not an empty VARIANT. On failure the output is left untouched.
HRESULT MakeNumberArray(const std::vector<unsigned>& numbers, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(numbers.size()));
    if (!array) return E_OUTOFMEMORY;
    if (!numbers.empty()) {
        std::uint32_t* items = nullptr;
        const HRESULT result = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
        if (FAILED(result)) {
            SafeArrayDestroy(array);
            return result;
        }
        for (std::size_t i = 0; i < numbers.size(); ++i) items[i] = numbers[i];
        SafeArrayUnaccessData(array);
    }
    // VariantInit does not free earlier contents, so the caller must not pass a VARIANT that still
    // owns something.
    VariantInit(out);
    V_VT(out) = VT_ARRAY | VT_UI4;
    // The VARIANT owns the array from here, and VariantClear frees it.
    V_ARRAY(out) = array;
    return S_OK;
}

HRESULT JETranslationEngine::get_TranslationEngineSpecification(IDispatch** specification) {
    if (!specification) return E_POINTER;
    *specification = nullptr;
    return E_NOTIMPL;
}

// The clone shares the same preferences object, so a value changed in it shows through both
// engines. Replacing the object with put_Preferences affects one engine alone.
HRESULT JETranslationEngine::ShallowClone(IDispatch** clone) {
    if (!clone) return E_POINTER;
    ComPtr<JETranslationEngine> copy = MakeComObject<JETranslationEngine>();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        copy->preferences_ = preferences_;
        copy->errorInterface_ = errorInterface_;
    }
    *clone = static_cast<atl::DispatchImpl<ITranslationEngine3>*>(copy.Detach());
    return S_OK;
}

HRESULT JETranslationEngine::get_Preferences(IDispatch** preferences) {
    if (!preferences) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    // Made on first request and kept. The lock is held throughout, so two threads asking at once
    // get the same object.
    if (!preferences_) {
        const HRESULT result = GetDefaultPreferences(preferences_.ReleaseAndGetAddressOf());
        if (FAILED(result)) return result;
    }
    return preferences_.CopyTo(preferences);
}

HRESULT JETranslationEngine::put_Preferences(IDispatch* preferences) {
    if (!preferences) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    preferences_ = preferences;
    return S_OK;
}

HRESULT JETranslationEngine::get_ErrorInterface(IDispatch** errorInterface) {
    if (!errorInterface) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *errorInterface = nullptr;
    // Having no error interface is not a failure: the caller gets null with S_OK.
    return errorInterface_ ? errorInterface_.CopyTo(errorInterface) : S_OK;
}

HRESULT JETranslationEngine::put_ErrorInterface(IDispatch* errorInterface) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Null is accepted here and removes the interface, unlike in put_Preferences.
    errorInterface_ = errorInterface;
    return S_OK;
}

// Gives a new object on each call, not the engine's current one. It must not take the mutex,
// because get_Preferences calls it with the mutex held.
HRESULT JETranslationEngine::GetDefaultPreferences(IDispatch** preferences) {
    if (!preferences) return E_POINTER;
    *preferences = static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(
        MakeComObject<JEPreferencesObject>().Detach());
    return S_OK;
}

HRESULT JETranslationEngine::Translate(BSTR sourceText, BSTR* translatedText) {
    if (!translatedText) return E_POINTER;
    const std::u16string_view text = BstrView(sourceText);
    const std::shared_ptr<const JEWordList> words = CurrentWordList();
    std::u16string out;
    std::size_t previous = 0;
    for (const unsigned end : FindJapaneseSentenceEnds(text)) {
        // Tests the output rather than the loop position, so an empty first translation leaves no
        // leading space.
        if (!out.empty()) out.push_back(u' ');
        out += words->Translate(text.substr(previous, end - previous));
        previous = end;
    }
    *translatedText = Bstr(std::u16string_view(out)).Detach();
    return *translatedText ? S_OK : E_OUTOFMEMORY;
}

// Passes the whole text to the word list as one sentence, without looking for ends.
HRESULT JETranslationEngine::TranslateOneSentence(BSTR sourceText, BSTR* translatedText) {
    if (!translatedText) return E_POINTER;
    *translatedText = Bstr(std::u16string_view(CurrentWordList()->Translate(BstrView(sourceText)))).Detach();
    return *translatedText ? S_OK : E_OUTOFMEMORY;
}

HRESULT JETranslationEngine::StartTranslation(IDispatch* translationSource, IDispatch* translationSink,
                                              IDispatch* translationProgress, IDispatch*,
                                              IDispatch** backgroundTranslation) {
    if (!backgroundTranslation) return E_POINTER;
    *backgroundTranslation = nullptr;
    // The progress object may be null; the run then finishes without a report.
    if (!translationSource || !translationSink) return E_INVALIDARG;
    try {
        ComPtr<JEBackgroundTranslation> run = MakeComObject<JEBackgroundTranslation>();
        const HRESULT result = run->Begin(translationSource, translationSink, translationProgress);
        if (FAILED(result)) return result;
        *backgroundTranslation = static_cast<atl::DispatchImpl<IBackgroundTranslation>*>(run.Detach());
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT JETranslationEngine::GenerateAlternateWords(BSTR, UINT, BSTR, UINT, UINT, VARIANT* texts, VARIANT* srcPOSes,
                                                    VARIANT* trgPOSes, VARIANT* dictWordLens, VARIANT* dictIDs,
                                                    VARIANT* enabledFlags) {
    // All six outputs are checked before the first is filled.
    for (VARIANT* out : {texts, srcPOSes, trgPOSes, dictWordLens, dictIDs, enabledFlags})
        if (!out) return E_POINTER;
    try {
        // No alternatives are offered: the texts and the number arrays come back with length 0,
        // and the call succeeds.
        StringsToVariantArray({}, texts);
    } catch (HRESULT failure) {
        return failure;
    }
    for (VARIANT* out : {srcPOSes, trgPOSes, dictWordLens, dictIDs, enabledFlags}) {
        const HRESULT result = MakeNumberArray({}, out);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

HRESULT JETranslationEngine::FindNextEnd(IDispatch* translationSource, UINT startFrom, IDispatch*,
                                         UINT* sentenceEnd) {
    if (!sentenceEnd) return E_POINTER;
    std::u16string text;
    const HRESULT result = ReadAll(translationSource, text);
    if (FAILED(result)) return result;
    *sentenceEnd = static_cast<UINT>(text.size());
    for (const unsigned end : FindJapaneseSentenceEnds(text)) {
        // Strictly greater, so a caller can pass the last end back to move on: with ends 5 and 9,
        // startFrom 5 gives 9. Stopping at the first match relies on ascending ends.
        if (end > startFrom) {
            *sentenceEnd = end;
            break;
        }
    }
    return S_OK;
}

// Gives the ends after startFrom in one array: ends 5, 9 and 14 with startFrom 5 give 9 and 14.
// The unnamed UINT is not used, so the search is not cut short. With nothing left, the array has
// length 0.
HRESULT JETranslationEngine::FindNextEndsTimed(IDispatch* translationSource, UINT startFrom, IDispatch*, UINT,
                                               VARIANT* sentenceEnds) {
    if (!sentenceEnds) return E_POINTER;
    std::u16string text;
    const HRESULT result = ReadAll(translationSource, text);
    if (FAILED(result)) return result;
    std::vector<unsigned> ends;
    for (const unsigned end : FindJapaneseSentenceEnds(text))
        if (end > startFrom) ends.push_back(end);
    return MakeNumberArray(ends, sentenceEnds);
}

}  // namespace mv::jetrans
