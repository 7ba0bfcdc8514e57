/*
 * Looks words up in the translation engine on a worker thread that owns the engine objects, and
 * offers this to the libraries as plain blocking calls. Open starts the thread and has it create
 * the objects, Find posts a look-up and waits for it, and Close stops and joins the thread. The
 * engine delivers its results one by one to a Collector, on which the worker waits. Jobs hold
 * their data by shared pointers, because a caller whose time has run out leaves while its job may
 * still be running. Find gives nothing unless Open has succeeded before it.
 */
#include "touch/wordsearch/word_search_session.h"

#include <cstring>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"
#include "touch/word_search_text.h"

namespace mv::touch::wordsearch {
namespace {

constexpr char16_t kAnyInflection[] = u"Match Any Inflection";

// Asks for all inflections of one side of the entry and keeps the first. A failed call, an empty
// variant or an array that cannot be converted gives the empty text, so no exception from the
// conversion reaches the engine through the callback.
std::u16string FirstForm(IDictionaryLookupResultEntry* entry, bool source) {
    Variant forms;
    Bstr name{std::u16string_view(kAnyInflection)};
    const HRESULT result = source ? entry->get_SourceInflection(name.Get(), &forms)
                                  : entry->get_TranslationInflection(name.Get(), &forms);
    if (FAILED(result) || V_VT(&forms) == VT_EMPTY) return {};
    try {
        const std::vector<std::u16string> texts = SafeArrayToStringVector(forms);
        return texts.empty() ? std::u16string() : texts.front();
    } catch (...) {
        return {};
    }
}

// Collects the results of one look-up; its end is the manager's null.
class Collector final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    // Stores one result, or ends the look-up when item is null. An item without the entry
    // interface is passed over with S_OK so that the remaining ones still come. Once the look-up
    // has ended or timed out, E_ABORT refuses anything further.
    HRESULT LookupResult(IDispatch* item) override {
        std::lock_guard hold(lock_);
        if (done_) return E_ABORT;
        if (!item) {
            done_ = true;
            ended_.notify_all();
            return S_OK;
        }
        ComPtr<IDictionaryLookupResultEntry> entry;
        if (FAILED(item->QueryInterface(IID_IDictionaryLookupResultEntry, entry.ReleaseAndGetVoidAddressOf())) ||
            !entry)
            return S_OK;
        FoundEntry found;
        found.headWord = FirstForm(entry.Get(), true);
        found.translation = FirstForm(entry.Get(), false);
        Bstr text;
        if (SUCCEEDED(entry->get_SourcePartOfSpeech(text.ReleaseAndGetAddressOf()))) found.partOfSpeech = text.Str();
        Bstr attribute{std::u16string_view(u"Pronunciation")};
        if (SUCCEEDED(entry->get_MiscelaneousAttribute(attribute.Get(), text.ReleaseAndGetAddressOf())))
            found.pronunciation = text.Str();
        // An entry with only one side filled is kept; the search functions drop those that lack
        // the side they need.
        if (!found.headWord.empty() || !found.translation.empty()) entries_.push_back(std::move(found));
        return S_OK;
    }

    // The entries once the look-up ended; false when the time ran out.
    bool Wait(std::chrono::steady_clock::time_point until, std::vector<FoundEntry>& entries) {
        std::unique_lock hold(lock_);
        if (!ended_.wait_until(hold, until, [this] { return done_; })) {
            done_ = true;  // later results are refused
            return false;
        }
        // The entries are moved out, so a collector serves a single look-up.
        entries = std::move(entries_);
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::vector<FoundEntry> entries_;
};

}  // namespace

// Shared by the session, its thread and the posted jobs. The lock guards jobs and stopping; engine
// and manager are not covered by it, as they are used on the worker thread alone.
struct WordSearchSession::State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    ComPtr<ITranslationEngine3> engine;
    ComPtr<IDictionaryBrowsing_Lookup> manager;
};

WordSearchSession::~WordSearchSession() { Close(); }

void WordSearchSession::Run() {
    const std::shared_ptr<State> state = state_;
    const bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock hold(state->lock);
            state->changed.wait(hold, [&] { return state->stopping || !state->jobs.empty(); });
            // Stopping ends the loop only once the queue is empty, so jobs already posted still
            // run.
            if (state->jobs.empty()) break;
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        job();
    }
    // The interfaces must be released before CoUninitialize, on the thread that has joined COM.
    state->manager.Reset();
    state->engine.Reset();
    // Only a successful CoInitializeEx may be balanced by CoUninitialize.
    if (initialised) CoUninitialize();
}

// Queues the job and waits until it has run; false means the time ran out, not that the job was
// cancelled. The flag and its lock are shared with the queued wrapper, which may set them after
// this call has returned.
bool WordSearchSession::Post(std::function<void()> job, std::chrono::milliseconds timeout) {
    auto finished = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard hold(state_->lock);
        state_->jobs.push_back([job = std::move(job), finished, done] {
            job();
            std::lock_guard hold(finished->first);
            *done = true;
            finished->second.notify_all();
        });
    }
    state_->changed.notify_all();
    std::unique_lock hold(finished->first);
    // The predicate also catches a job that finished before the wait began.
    return finished->second.wait_for(hold, timeout, [&] { return *done; });
}

bool WordSearchSession::Open(std::chrono::milliseconds timeout) {
    Close();
    state_ = std::make_shared<State>();
    thread_ = std::thread([this] { Run(); });
    const std::shared_ptr<State> state = state_;
    auto made = std::make_shared<bool>(false);
    // The job captures state and made by value and nothing of this call's stack. made becomes true
    // only at its end, so each early return counts as a failure.
    const bool finished = Post(
        [state, made] {
            ComPtr<ITranslationEngine3> engine;
            if (FAILED(CreateInstanceByProgId(u"PiloEngine.TranslationEngine", CLSCTX_ALL, IID_ITranslationEngine3,
                                              engine.ReleaseAndGetVoidAddressOf())) ||
                !engine)
                return;
            ComPtr<IDispatch> preferences;
            ComPtr<IDictionaryBrowsingFinder> finder;
            ComPtr<IDispatch> browsing;
            ComPtr<IDictionaryBrowsing_Lookup> manager;
            // The path to the look-up interface: the engine gives its preferences, its finder
            // interface turns them into a browsing object, and that object is queried for the
            // manager.
            if (FAILED(engine->get_Preferences(preferences.ReleaseAndGetAddressOf())) || !preferences ||
                FAILED(engine.As(&finder)) || !finder ||
                FAILED(finder->GetDictionaryBrowsingInterface(preferences.Get(), browsing.ReleaseAndGetAddressOf())) ||
                !browsing || FAILED(browsing.As(&manager)) || !manager)
                return;
            state->engine = std::move(engine);
            state->manager = std::move(manager);
            *made = true;
        },
        timeout);
    open_ = finished && *made;
    // Close joins the worker, so after a timeout Open returns only when the creation job has come
    // to its end.
    if (!open_) Close();
    return open_;
}

void WordSearchSession::Close() {
    if (state_) {
        {
            std::lock_guard hold(state_->lock);
            // Set under the lock so that the worker cannot miss it between testing its condition
            // and going to sleep.
            state_->stopping = true;
        }
        state_->changed.notify_all();
    }
    // Waits for the running job and those still queued. A repeated Close finds neither state nor
    // thread and does nothing.
    if (thread_.joinable()) thread_.join();
    state_.reset();
    open_ = false;
}

std::vector<FoundEntry> WordSearchSession::Find(const std::u16string& text, LookupOn on,
                                                std::chrono::milliseconds timeout) {
    if (!open_ || text.empty()) return {};
    const std::shared_ptr<State> state = state_;
    auto found = std::make_shared<std::vector<FoundEntry>>();
    // One deadline covers both modes: with 5000 ms, an exact search that took 3000 leaves 2000 for
    // the rough one.
    const auto until = std::chrono::steady_clock::now() + timeout;
    const bool finished = Post(
        [state, found, text, on, until] {
            const char16_t* modes[] = {u"ExactMatch", u"RoughMatch"};
            for (const char16_t* mode : modes) {
                // Translations are searched by exact match only; source texts go on to the rough
                // match when the exact one found nothing.
                if (on == LookupOn::kTranslationText && mode != modes[0]) break;
                auto collector = MakeComObject<Collector>();
                Bstr key{std::u16string_view(text)};
                Bstr lookupOn{std::u16string_view(on == LookupOn::kSourceText ? u"SourceText" : u"TranslationText")};
                Bstr lookupMode{std::u16string_view(mode)};
                Bstr pos{std::u16string_view(u"AnyPOS")};
                if (FAILED(state->manager->Lookup(key.Get(), lookupOn.Get(), lookupMode.Get(), pos.Get(),
                                                  static_cast<IDictionaryBrowsingLookupResultCallback*>(
                                                      collector.Get()))))
                    return;
                // A timeout ends the job with found still empty, while a completed look-up without
                // entries moves on to the next mode.
                if (!collector->Wait(until, *found)) return;
                if (!found->empty()) return;
            }
        },
        timeout + std::chrono::milliseconds(500));
    // Without a finished job the worker may still be writing to found, so it is not read.
    return finished ? *found : std::vector<FoundEntry>{};
}

// The exported open, close and search functions of a library meet in this one session, made at the
// first call.
WordSearchSession& LibrarySession() {
    static WordSearchSession session;
    return session;
}

// On entry size is the capacity, afterwards the length written without the NUL: 300 single-byte
// characters into 256 bytes give 255. A null pointer or a capacity of 0 leaves everything
// untouched.
void WriteBuffer(const std::string& text, char* buffer, std::uint32_t* size) {
    if (!buffer || !size || *size == 0) return;
    CopyToKeyBuffer(text, buffer, *size);
    *size = static_cast<std::uint32_t>(std::strlen(buffer));
}

// Reads up to the NUL or to size bytes, whichever comes first; a null buffer gives the empty text.
std::string ReadBuffer(const char* buffer, std::size_t size) {
    return buffer ? std::string(buffer, strnlen(buffer, size)) : std::string();
}

}  // namespace mv::touch::wordsearch
