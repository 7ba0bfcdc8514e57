/*
 * Holds a set of cases that describe how a translation engine must behave behind its COM
 * interfaces, the code that plays them, and a scripted engine double. PlayContractCase gives an
 * engine recording callbacks, serves events until Done arrives and returns the record, which
 * CheckContract then judges. The double advances one step per queued event: it reads until a chunk
 * is empty, writes one sentence per step and ends with Done. Scripts and records are held by
 * reference, so they must outlive the objects that use them.
 */
#include "quick/tests/engine_contract.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>

#include "engine/pipeline/client/word_entry_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/variant.h"
#include "platform/win32/messages.h"

namespace mv::quick::contract {

// The list is built at the first call and then kept, so the returned reference stays valid for
// later callers.
const std::vector<ContractCase>& ContractCases() {
    static const std::vector<ContractCase> cases = [] {
        std::u16string longText;
        // 200 times 44 units make 8800, which the source hands out in nine reads. That is long
        // enough for an engine terminated at once to leave some of the text unconsumed.
        for (int i = 0; i < 200; ++i) longText += u"The old man read a long book in the garden. ";
        // The first text splits after ". ", after the line end and at the end of the text, hence
        // 3. CheckContract does not look at the sentence count of a terminated case.
        return std::vector<ContractCase>{
            {"three sentences over a line end", u"One sentence. And another.\r\nA third", false, 3},
            {"one sentence", u"Good morning.", false, 1},
            {"terminated at once", longText, true, 0},
        };
    }();
    return cases;
}

// Keeps the thread serving events until `done` holds or the time is up. The condition is evaluated
// once more at the end, so a result that arrives in the last pass still counts. With a condition
// that is never true, it simply serves for the given time.
bool ServeUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        // Two queues need serving: Qt's, which carries the double's steps, and the thread's window
        // messages, through which COM delivers calls to a single-threaded apartment.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return done();
}

namespace {

// The client's side of one run: a source of the case's text and a sink and
// progress object that record what the engine does.
class ContractCallbacks final
    : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>, atl::DispatchImpl<ITranslationSink>,
                                 atl::DispatchImpl<IFancyTranslationSink>,
                                 atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    ContractCallbacks(std::u16string text, ContractRun& run) : text_(std::move(text)), run_(run) {}

    // Hands out at most 1000 units per call and an empty string at the end. The BSTR is detached,
    // so the caller has to free it.
    HRESULT ReadCharacters(BSTR* data) override {
        // `position_` moves only by what was really cut, so it never passes the end, and substr at
        // exactly the end gives an empty string instead of throwing.
        const std::u16string chunk = text_.substr(position_, 1000);
        position_ += chunk.size();
        run_.read += chunk;
        run_.readToEmpty = chunk.empty();
        *data = Bstr(std::u16string_view(chunk)).Detach();
        return S_OK;
    }
    HRESULT WriteCharacters(BSTR data) override {
        // This call does not say how much input it covers. The largest possible value stands for
        // "all the rest", because Written limits it to what is left.
        Written(static_cast<std::size_t>(-1), BstrView(data));
        return S_OK;
    }
    HRESULT WriteSentence(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                          int inputTextConsumed, BSTR outputText) override {
        Written(static_cast<std::size_t>(static_cast<unsigned>(inputTextConsumed)), BstrView(outputText));
        return S_OK;
    }
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(int) override { return S_OK; }
    HRESULT Done(LONG) override {
        // Counted instead of flagged, so that a second Done is noticed.
        ++run_.dones;
        return S_OK;
    }

private:
    void Written(std::size_t consumed, std::u16string_view output) {
        if (run_.dones != 0) ++run_.writesAfterDone;
        // The limit keeps `consumed` from passing the text size, so the subtraction cannot wrap.
        // For "Good morning." with nothing consumed yet, the value -1 from WriteCharacters adds
        // 13.
        run_.consumed += std::min(consumed, text_.size() - run_.consumed);
        run_.outputs.emplace_back(output);
    }

    std::u16string text_;
    std::size_t position_ = 0;
    ContractRun& run_;
};

// Keeps severity and code of each report in the order of arrival, so that CheckContract can
// compare the whole list.
class RecordedErrors final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    explicit RecordedErrors(ContractRun& run) : run_(run) {}
    HRESULT LogError(LONG severity, LONG code, VARIANT, VARIANT, VARIANT, VARIANT, BSTR) override {
        run_.reports.emplace_back(severity, code);
        return S_OK;
    }

private:
    ContractRun& run_;
};

// An object with several DispatchImpl bases contains several IDispatch parts, and a direct cast
// would be ambiguous. Going through the base for one interface picks one of them. No reference is
// added.
template <class Interface, class Object>
IDispatch* AsDispatch(Object* object) {
    return static_cast<IDispatch*>(static_cast<atl::DispatchImpl<Interface>*>(object));
}

}  // namespace

// Plays one case and returns what was observed. An engine without the interface, or one that
// starts nothing, yields a record with no Done, which CheckContract then reports too.
ContractRun PlayContractCase(IDispatch* engine, const ContractCase& c) {
    ContractRun run;
    ComPtr<ITranslationEngine3> engine3 = ComPtr<IDispatch>(engine).As<ITranslationEngine3>();
    EXPECT_TRUE(engine3);
    if (!engine3) return run;
    ComPtr<RecordedErrors> errors = MakeComObject<RecordedErrors>(run);
    // Set before the start, because an engine may pick up its error interface at that moment, as
    // the double does.
    EXPECT_EQ(S_OK, engine3->put_ErrorInterface(AsDispatch<ITranslationError>(errors.Get())));
    ComPtr<ContractCallbacks> callbacks = MakeComObject<ContractCallbacks>(c.text, run);
    // One object serves as source, sink and progress. The same IDispatch is passed three times,
    // and the engine queries it for the interface it needs.
    IDispatch* all = AsDispatch<ITranslationSource>(callbacks.Get());
    ComPtr<IDispatch> background;
    EXPECT_EQ(S_OK, engine3->StartTranslation(all, all, all, nullptr, background.ReleaseAndGetAddressOf()));
    if (!background) return run;
    // Comes before any event is served, so the double has not taken its first step and consumes
    // nothing.
    if (c.terminate) {
        EXPECT_EQ(S_OK, background.As<IBackgroundTranslation2>()->Terminate());
    }
    EXPECT_TRUE(ServeUntil([&] { return run.dones != 0; }));
    // Whatever else comes late is counted too.
    ServeUntil([] { return false; }, 100);
    // The recorder writes into this function's local `run`, so the engine must let go of it before
    // the function returns.
    engine3->put_ErrorInterface(nullptr);
    return run;
}

void CheckContract(const ContractCase& c, const ContractRun& run) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(1, run.dones);
    EXPECT_EQ(0, run.writesAfterDone);
    // Holds for terminated runs as well: what was read must be a beginning of the text, even when
    // it is not the whole.
    EXPECT_EQ(c.text.substr(0, run.read.size()), run.read);
    if (c.terminate) {
        // Termination must be reported exactly once and with nothing else beside it.
        EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{2, 7}}), run.reports);
        EXPECT_LT(run.consumed, c.text.size());
    } else {
        EXPECT_TRUE(run.readToEmpty);
        EXPECT_EQ(c.text, run.read);
        EXPECT_TRUE(run.reports.empty());
        // The consumed lengths must add up to the full text, so blanks and line ends between
        // sentences have to be counted with one of them.
        EXPECT_EQ(c.text.size(), run.consumed);
        EXPECT_EQ(c.sentences, run.outputs.size());
    }
}

// ---------------------------------------------------------------- the double

namespace {

// One run of the double. It starts in the reading phase, goes on to writing sentences and ends
// when `done_` is set; `cancelled_` cuts either phase short at the next step.
class ContractBackground final : public atl::DispatchObject<atl::DispatchImpl<IBackgroundTranslation2>> {
public:
    ContractBackground(ContractScript& script, ComPtr<ITranslationSource> source, ComPtr<IFancyTranslationSink> sink,
                       ComPtr<ISimpleTranslationProgress> progress, ComPtr<ITranslationError> errors)
        : script_(script),
          source_(std::move(source)),
          sink_(std::move(sink)),
          progress_(std::move(progress)),
          errors_(std::move(errors)),
          reports_(script.reports) {}

    // The next step runs from the event loop, as an incoming call would.
    void ScheduleStep() {
        // The queued call holds a reference of its own, so the run survives until its step even if
        // the client has released it.
        ComPtr<ContractBackground> self(this);
        // Queued, so a step never runs inside the call that schedules it. StartTranslation can
        // thus return before the first callback arrives.
        QMetaObject::invokeMethod(qApp, [self] { self->Step(); }, Qt::QueuedConnection);
    }

    // Every call is counted, but the report goes out only for the first one and only before the
    // end. It is sent from inside this call, while Done follows in the next step.
    HRESULT Terminate() override {
        ++script_.terminations;
        if (!done_ && !cancelled_) {
            cancelled_ = true;
            Report(2, 7);
        }
        return S_OK;
    }
    HRESULT get_Progress(int* progress) override {
        *progress = 0;
        return S_OK;
    }
    HRESULT get_Running(LONG* running) override {
        *running = done_ ? 0 : 1;
        return S_OK;
    }
    HRESULT Start(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_TranslationContextResult(IDispatch** context) override {
        *context = nullptr;
        return S_OK;
    }

private:
    void Report(LONG severity, LONG code) {
        // A client may run without an error interface; its reports are then dropped.
        if (!errors_) return;
        Variant empty;
        errors_->LogError(severity, code, empty, empty, empty, empty, Bstr(u"contract double").Get());
    }

    void Step() {
        if (done_) return;
        // Looked at before anything else is done, so no read or write follows a Terminate. Done
        // gets 0 here and 1 at a normal end.
        if (cancelled_) return Finish(0);
        if (reading_) {
            Bstr chunk;
            // A failed read counts as the end of the text, just as an empty chunk does. What was
            // read before it is still translated.
            if (FAILED(source_->ReadCharacters(chunk.ReleaseAndGetAddressOf())) || SysStringLen(chunk.Get()) == 0) {
                reading_ = false;
            } else {
                text_ += BstrView(chunk.Get());
            }
            // One chunk per step, so that a Terminate can come in between two reads.
            return ScheduleStep();
        }
        if (position_ >= text_.size()) return Finish(1);
        // A sentence ends after ". " or a line end, or with the text.
        std::size_t end = text_.size();
        // The nearer of the two marks wins and belongs to the sentence it ends. In the first case,
        // from position 14, no ". " follows and the line end is found at 26, so the sentence ends
        // at 28.
        for (std::u16string_view mark : {std::u16string_view(u". "), std::u16string_view(u"\r\n")}) {
            const std::size_t at = text_.find(mark, position_);
            if (at != std::u16string::npos) end = std::min(end, at + mark.size());
        }
        const std::u16string sentence = text_.substr(position_, end - position_);
        position_ = end;
        Variant v[10];
        PackDictSourceInfoToVariants({}, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
        // The consumed length is that of the source sentence, without the brackets added to the
        // output: 13 for "Good morning.", whose output has 15 units.
        sink_->WriteSentence(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                             static_cast<int>(sentence.size()), Bstr(std::u16string_view(u"[" + sentence + u"]")).Get());
        // Scheduled first: an alert's loop may run the next step while the report is shown.
        ScheduleStep();
        if (!reports_.empty()) {
            const auto [severity, code] = reports_.front();
            // Copied and removed before it is sent, because the next step may run while the report
            // is shown and would otherwise send the same one again. One report goes out per
            // sentence, so those beyond the number of sentences are not sent.
            reports_.erase(reports_.begin());
            Report(severity, code);
        }
    }

    void Finish(LONG normally) {
        // Set before the callback, so that get_Running answers 0 and Terminate sends no report
        // when called from inside Done.
        done_ = true;
        progress_->Done(normally);
    }

    ContractScript& script_;
    ComPtr<ITranslationSource> source_;
    ComPtr<IFancyTranslationSink> sink_;
    ComPtr<ISimpleTranslationProgress> progress_;
    ComPtr<ITranslationError> errors_;
    // A copy taken from the script, so using it up leaves the script as it was and each run plays
    // the full list.
    std::vector<std::pair<LONG, LONG>> reports_;
    std::u16string text_;
    std::size_t position_ = 0;
    bool reading_ = true;
    bool cancelled_ = false;
    bool done_ = false;
};

// A plain store of names and texts. Names are compared exactly, including case, and no name is
// refused.
class ContractPreferences final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences2>> {
public:
    // An unknown name gives a null string together with E_INVALIDARG. A found value is a new
    // string that the caller has to free.
    HRESULT get_Preference(BSTR name, BSTR* value) override {
        const auto found = values_.find(std::u16string(BstrView(name)));
        *value = found == values_.end() ? nullptr : Bstr(std::u16string_view(found->second)).Detach();
        return found == values_.end() ? E_INVALIDARG : S_OK;
    }
    HRESULT put_Preference(BSTR name, BSTR value) override {
        values_[std::u16string(BstrView(name))] = std::u16string(BstrView(value));
        ++changes_;
        return S_OK;
    }
    HRESULT ClearPreference(BSTR name) override {
        values_.erase(std::u16string(BstrView(name)));
        return S_OK;
    }
    HRESULT ClearAllPreferences() override {
        values_.clear();
        return S_OK;
    }
    HRESULT get_PreferenceTags(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ChangeCount(UINT* count) override {
        *count = changes_;
        return S_OK;
    }
    HRESULT IncrementChangeCount() override {
        ++changes_;
        return S_OK;
    }
    HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IDispatch*) override { return S_OK; }
    HRESULT Validate(IDispatch*) override { return S_OK; }
    HRESULT ValidateDictionary(BSTR, IDispatch*) override { return S_OK; }
    HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsUserDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }

private:
    std::map<std::u16string, std::u16string> values_;
    // Moved by each put, even one that stores the same text, and by IncrementChangeCount. Clearing
    // does not move it.
    UINT changes_ = 0;
};

class ContractEngine final : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>> {
public:
    explicit ContractEngine(ContractScript& script) : script_(script) {}

    HRESULT get_TranslationEngineSpecification(IDispatch** specification) override {
        *specification = nullptr;
        return S_OK;
    }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch** preferences) override {
        *preferences = nullptr;
        return S_OK;
    }
    HRESULT put_Preferences(IDispatch*) override { return S_OK; }
    HRESULT get_ErrorInterface(IDispatch** errors) override {
        *errors = errors_ ? errors_.As<IDispatch>().Detach() : nullptr;
        return S_OK;
    }
    // A run copies this pointer when it starts, so a change here reaches later runs but not one
    // under way.
    HRESULT put_ErrorInterface(IDispatch* errors) override {
        errors_ = ComPtr<IDispatch>(errors).As<ITranslationError>();
        return S_OK;
    }
    HRESULT GetDefaultPreferences(IDispatch** preferences) override {
        *preferences = MakeContractPreferences().Detach();
        return S_OK;
    }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT StartTranslation(IDispatch* source, IDispatch* sink, IDispatch* progress, IDispatch*,
                             IDispatch** background) override {
        // Counted before the scripted result is looked at, so refused starts are included.
        ++script_.starts;
        *background = nullptr;
        // A scripted failure leaves here with `background` already null, so the caller never sees
        // an undefined pointer.
        if (FAILED(script_.startResult)) return script_.startResult;
        ComPtr<ContractBackground> run = MakeComObject<ContractBackground>(
            script_, ComPtr<IDispatch>(source).As<ITranslationSource>(),
            ComPtr<IDispatch>(sink).As<IFancyTranslationSink>(),
            ComPtr<IDispatch>(progress).As<ISimpleTranslationProgress>(), errors_);
        // The first step is only queued, so the caller has its background object before any
        // callback. Detach below passes the local reference on to the caller.
        run->ScheduleStep();
        *background = AsDispatch<IBackgroundTranslation2>(run.Detach());
        return S_OK;
    }

private:
    ContractScript& script_;
    ComPtr<ITranslationError> errors_;
};

}  // namespace

// The returned pointer holds its own reference before the local one goes. The script is not
// copied: runs keep counting in it and read its reports and start result.
ComPtr<IDispatch> MakeContractEngine(ContractScript& script) {
    ComPtr<ContractEngine> engine = MakeComObject<ContractEngine>(script);
    return ComPtr<IDispatch>(AsDispatch<ITranslationEngine3>(engine.Get()));
}

// Also used by GetDefaultPreferences, so each call there yields a new, independent set with no
// values and a change count of 0.
ComPtr<IDispatch> MakeContractPreferences() {
    ComPtr<ContractPreferences> preferences = MakeComObject<ContractPreferences>();
    return ComPtr<IDispatch>(AsDispatch<ITranslationPreferences2>(preferences.Get()));
}

}  // namespace mv::quick::contract
