/*
 * Runs the two translation engines for the window and matches what comes back to the source text.
 * A run keeps its text in remaining_, gives the engine the source, sink and progress objects, and
 * cuts the matching piece off remaining_ for each sentence that arrives; running_ stays set until
 * the queued end has been handled. A sentence-end search uses the same source object, so running_
 * and sentenceEndBusy_ shut the two out from each other. Failures travel inside as thrown
 * HRESULTs, which the outer methods show, rethrow or turn into an empty result.
 */
#include "touch/tenzo_frame.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <thread>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/com_error_message.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"
#include "touch/sentence_extraction.h"

namespace mv::touch {
namespace {

constexpr DWORD kEngineContext = CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER;
constexpr UINT kSentenceEndTimeoutMs = 60000;

void ShowFailure(HRESULT code, const char* operation) {
    std::string message;
    applet::FormatComErrorMessage(nullptr, nullptr, code, operation, message);
    applet::ShowAppletMessage(message, applet::kClientErrorCaption, applet::MB_SYSTEMMODAL | applet::MB_ICONERROR);
}

// Success codes other than S_OK, such as S_FALSE, pass; the throw is caught by type as HRESULT
// further up.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

template <class T>
void Create(const std::u16string& progId, ComPtr<T>& object) {
    CLSID clsid{};
    Check(CLSIDFromProgID(progId.c_str(), &clsid));
    Check(CoCreateInstance(clsid, nullptr, kEngineContext, IidOf<T>(), object.ReleaseAndGetVoidAddressOf()));
    if (!object) throw E_NOINTERFACE;
}

// A null object and an interface that is not there both end as E_OUTOFMEMORY; the code
// QueryInterface returned is not passed on.
template <class T, class From>
ComPtr<T> Query(From* object) {
    ComPtr<T> result;
    if (object) object->QueryInterface(IidOf<T>(), result.ReleaseAndGetVoidAddressOf());
    if (!result) throw E_OUTOFMEMORY;
    return result;
}

// The text as UTF-16: code page 932, else the platform's ANSI code page.
std::u16string WideText(const std::string& text) {
    std::u16string wide;
    if (TryToWide(text, CP_SJIS, wide)) return wide;
    return ToWide(text, CP_ACP);
}

// What the sentence-end worker hands back.
struct SentenceEndsJob {
    // The frame's thread fills both streams and the worker takes them over;
    // CoGetInterfaceAndReleaseStream then releases them, so each can be used once.
    IStream* engineStream = nullptr;
    IStream* sourceStream = nullptr;
    std::vector<unsigned> ends;
    std::atomic<bool> finished{false};
};

// Does the blocking search away from the frame's thread. It joins the multithreaded apartment and
// reaches engine and source through marshalled pointers, since raw ones may not cross apartments.
// An exception must not leave the function, as that would end the process; a failure just leaves
// fewer ends, or none, in the job.
void SentenceEndsWorker(SentenceEndsJob& job, QEventLoop& wakeUp) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        ComPtr<IDispatch> engine, source;
        IStream* engineStream = std::exchange(job.engineStream, nullptr);
        IStream* sourceStream = std::exchange(job.sourceStream, nullptr);
        if (engineStream)
            CoGetInterfaceAndReleaseStream(engineStream, IID_IDispatch, engine.ReleaseAndGetVoidAddressOf());
        if (sourceStream)
            CoGetInterfaceAndReleaseStream(sourceStream, IID_IDispatch, source.ReleaseAndGetVoidAddressOf());
        if (!engine || !source) throw E_OUTOFMEMORY;
        ComPtr<ISentenceEndFinder3> finder = Query<ISentenceEndFinder3>(engine.Get());
        VARIANT result;
        VariantInit(&result);
        Check(finder->FindNextEndsTimed(source.Get(), 0, nullptr, kSentenceEndTimeoutMs, &result));
        SAFEARRAY* array = (V_VT(&result) & VT_ARRAY) ? V_ARRAY(&result) : nullptr;
        if (!array || SafeArrayGetDim(array) != 1) {
            VariantClear(&result);
            throw E_INVALIDARG;
        }
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        const std::uint32_t* items = nullptr;
        if (upper >= lower && SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(
                                                                       const_cast<std::uint32_t**>(&items))))) {
            // The data pointer stands at the first element whatever the lower bound is, so
            // counting starts at 0: bounds 1 and 3 read items[0] to items[2].
            for (LONG i = 0; i <= upper - lower; ++i) job.ends.push_back(items[i]);
            SafeArrayUnaccessData(array);
        }
        VariantClear(&result);
    } catch (...) {
        // The ends found so far stand.
    }
    // The interface pointers live inside the try block and are released by now, as they must be
    // before COM is closed on this thread.
    CoUninitialize();
    // Set ahead of the wake-up: the frame's thread skips its loop when it sees the flag, and
    // otherwise the queued quit waits until that loop runs. A direct quit made before exec would
    // be lost.
    job.finished = true;
    // By name: nothing of ours travels through the event queue.
    QMetaObject::invokeMethod(&wakeUp, "quit", Qt::QueuedConnection);
}

}  // namespace

// ---------------------------------------------------------------- engine entries

bool EngineEntry::EnsureEngine() {
    if (engineProgId.empty() || preferencesProgId.empty()) return false;
    try {
        if (!preferenceComponent) Create(preferencesProgId, preferenceComponent);
        if (!engine) Create(engineProgId, engine);
        if (!alternateWords) alternateWords = Query<IAlternateWord>(engine.Get());
        if (!sentenceEndFinder) {
            sentenceEndFinder = Query<ISentenceEndFinder3>(engine.Get());
            LoadPreferences();
            Check(engine->put_Preferences(preferences.Get()));
        }
        // Done at each call that gets this far, not only when the engine is first made.
        Check(preferenceComponent->SetPreferences(preferences.Get()));
        return true;
    } catch (HRESULT failure) {
        ShowFailure(failure, "CTenzoFrame #0001");
    } catch (...) {
        ShowFailure(E_FAIL, "CTenzoFrame #0001");
    }
    return false;
}

// The first load clones the component's preferences, so that the engine gets a set of its own. A
// set already there is refilled in place and stays the same object; it is cleared first because a
// merge alone would keep old entries that the current preferences lack.
void EngineEntry::LoadPreferences() {
    ComPtr<IDispatch> current;
    Check(preferenceComponent->GetPreferences(current.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationPreferences2> fromComponent = Query<ITranslationPreferences2>(current.Get());
    if (preferences) {
        Check(preferences->ClearAllPreferences());
        Check(preferences->MergeInPreferences(current.Get()));
        return;
    }
    ComPtr<IDispatch> clone;
    Check(fromComponent->Clone(clone.ReleaseAndGetAddressOf()));
    preferences = Query<ITranslationPreferences2>(clone.Get());
}

// ---------------------------------------------------------------- frame

TenzoFrame::TenzoFrame(QWidget* parent) : QMainWindow(parent), link_(std::make_shared<FrameLink>()) {
    link_->frame = this;
    calls_ = new CallQueue(this);
    source_ = MakeComObject<CTenzoSource>(link_);
    sink_ = MakeComObject<CTenzoSink>(link_);
    progress_ = MakeComObject<CTenzoProgress>(link_);
    entries_.resize(2);
    entries_[0].engineProgId = u"PiloEngine.TranslationEngine";
    entries_[0].preferencesProgId = u"PiloEJTransPref.EJPreferences";
    entries_[1].engineProgId = u"PiloJETransEngine.TranslationEngine";
    entries_[1].preferencesProgId = u"PiloJETransPref.JEPreferences";
}

// The order matters: the run is stopped while the frame is still whole, the link is emptied under
// its mutex, which waits for an engine thread just posting, and only then do the objects and
// engines go. Calls still queued see the null frame.
TenzoFrame::~TenzoFrame() {
    try {
        mvStopTranslation();
    } catch (...) {
    }
    {
        // Later calls of the engine find no frame and do nothing.
        std::lock_guard<std::mutex> guard(link_->mutex);
        link_->frame = nullptr;
    }
    source_.Reset();
    sink_.Reset();
    progress_.Reset();
    ReleaseEngines();
}

void TenzoFrame::ReleaseRunInterfaces() {
    backgroundTranslation_.Reset();
    sourceInterface_.Reset();
    sinkInterface_.Reset();
    progressInterface_.Reset();
}

bool TenzoFrame::tqTranslateEx(int engineIndex, const std::string& text) {
    if (running_ || sentenceEndBusy_) return false;
    if (engineIndex < 0 || engineIndex >= static_cast<int>(entries_.size())) return false;
    EngineEntry& entry = entries_[static_cast<std::size_t>(engineIndex)];
    // Kept in UTF-16 because the sink counts the consumed input in characters of the text the
    // engine read, and filled before the start because sentences are cut from it.
    remaining_ = WideText(entry.PrepareText(text));
    currentEngine_ = engineIndex;
    if (!entry.EnsureEngine()) return false;
    try {
        progressInterface_ = Query<ISimpleTranslationProgress>(progress_.Get());
        source_->SetText(remaining_);
        sourceInterface_ = Query<ITranslationSource>(source_.Get());
        sinkInterface_ = Query<IFancyTranslationSink>(sink_.Get());
        ComPtr<IDispatch> started;
        link_->done = false;
        Check(entry.engine->StartTranslation(static_cast<IDispatch*>(sourceInterface_.Get()),
                                             static_cast<IDispatch*>(sinkInterface_.Get()),
                                             static_cast<IDispatch*>(progressInterface_.Get()), nullptr,
                                             started.ReleaseAndGetAddressOf()));
        backgroundTranslation_ = Query<IBackgroundTranslation>(started.Get());
        running_ = true;
        return true;
    } catch (HRESULT failure) {
        ShowFailure(failure, "CTenzoFrame::tqTranslateEx() #2");
        ReleaseRunInterfaces();
        throw;
    } catch (...) {
        ShowFailure(0, "CTenzoFrame::tqTranslateEx() #3");
        ReleaseRunInterfaces();
        throw E_FAIL;
    }
}

// Asks for the end without waiting for it. running_ stays true, so a new run is refused until
// OnEndTranslation has come; a second call finds no background translation and does not terminate
// again.
void TenzoFrame::mvStopTranslation() {
    if (!running_) return;
    if (backgroundTranslation_) static_cast<void>(backgroundTranslation_->Terminate());
    ReleaseRunInterfaces();
}

void TenzoFrame::RegisterSentence(int inputTextConsumed, const std::u16string& outputText) {
    if (inputTextConsumed <= 0) return;
    // A count beyond the rest is cut to it: with 10 characters left, a sentence of 4 leaves 6, and
    // one reporting 9 after that takes just those 6.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(inputTextConsumed), remaining_.size());
    const std::u16string source = remaining_.substr(0, take);
    // Taken off before OnSentence runs, so that a failure there does not shift the source of the
    // following sentences.
    remaining_.erase(0, take);
    try {
        OnSentence(source, outputText);
    } catch (HRESULT failure) {
        ShowFailure(failure, "CTenzoFrame::RegisterSentence() #1");
        throw;
    } catch (...) {
        ShowFailure(0, "CTenzoFrame::RegisterSentence() #2");
        throw E_FAIL;
    }
}

void TenzoFrame::OnEndTranslation() {
    // Done sets the flag before it queues this call.
    link_->done = false;
    // Must come while running_ is still true, or it would return before releasing the run's
    // interfaces. OnTranslationEnded also runs with the flag set, so a new run started from inside
    // it is refused.
    mvStopTranslation();
    OnTranslationEnded();
    running_ = false;
}

std::vector<unsigned> TenzoFrame::FindSentenceEnds(int engineIndex, const std::string& text) {
    if (running_ || sentenceEndBusy_) return {};
    if (engineIndex < 0 || engineIndex >= static_cast<int>(entries_.size())) return {};
    sentenceEndBusy_ = true;
    std::vector<unsigned> offsets;
    try {
        EngineEntry& entry = entries_[static_cast<std::size_t>(engineIndex)];
        if (entry.EnsureEngine()) {
            const std::u16string wide = WideText(text);
            source_->SetText(wide);
            ComPtr<ITranslationSource> source = Query<ITranslationSource>(source_.Get());
            SentenceEndsJob job;
            Check(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, entry.engine.Get(), &job.engineStream));
            const HRESULT marshalled = CoMarshalInterThreadInterfaceInStream(
                IID_IDispatch, static_cast<IDispatch*>(source.Get()), &job.sourceStream);
            if (FAILED(marshalled)) {
                // The worker that would have taken the first stream over is never started, so it
                // is released here.
                job.engineStream->Release();
                throw marshalled;
            }
            QEventLoop wakeUp;
            // The worker gets references to job and wakeUp on this stack, so it has to be joined
            // before either goes out of scope.
            std::thread worker(SentenceEndsWorker, std::ref(job), std::ref(wakeUp));
            // Events and calls into this thread go on being served meanwhile.
            if (!job.finished) wakeUp.exec();
            // After the join, job.ends belongs to this thread alone and can be read without a
            // lock.
            worker.join();
            // The worker's wake-up may still be queued; it must not reach a later loop.
            QCoreApplication::removePostedEvents(&wakeUp);
            offsets = CharEndsToByteOffsets(wide, job.ends);
        }
    } catch (...) {
        offsets.clear();
    }
    sentenceEndBusy_ = false;
    return offsets;
}

// The ProgIDs go with the entries, so no engine index is in range afterwards: tqTranslateEx
// returns false and FindSentenceEnds an empty list.
void TenzoFrame::ReleaseEngines() { entries_.clear(); }

}  // namespace mv::touch
