// Words per second of the whole engine (sentence ends, look-up, parse, transfer
// and Japanese generation) on real prose: the documentation segments of the
// shared development set and the licence texts every Debian system carries.
// Each sentence is timed by wall clock, so the figures hold whatever threads
// the engine uses; they are given for the whole run and per sentence-length
// bucket, with the ratio to the figure recorded before the engine's speed work.
// Then eight runs of the real prose at once, in one engine against eight
// separate processes, and characters per second of finding sentence ends alone.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "testsupport/process_tools.h"

using namespace mv;

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

// Everyday English, repeated into a text, for the sentence-end search.
constexpr const char16_t* kParagraph =
    u"My sister works in a small bookshop near the station. She opens the shop at nine every morning. "
    u"Yesterday a young man bought three old maps there. He did not have enough money, so she gave him "
    u"a discount. Do you like reading? I am reading a long novel about a family in the mountains. "
    u"The story is sad but beautiful. We will visit the museum when the weather is good. "
    u"Please close the door. There are many birds in the garden. ";

ComPtr<ITranslationEngine2> MakeEngine() {
    HMODULE module = LoadLibraryA(MV_ENGINE_LIBRARY);
    if (!module) return nullptr;
    const auto entry = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    if (!entry) return nullptr;
    ComPtr<IClassFactory> factory;
    if (FAILED(entry(CLSID_TranslationEngine, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()))) return nullptr;
    ComPtr<ITranslationEngine2> engine;
    factory->CreateInstance(nullptr, IidOf<ITranslationEngine2>(), engine.ReleaseAndGetVoidAddressOf());
    return engine;
}

// The text, whole on the first read.
class TextSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit TextSource(const std::u16string& text) : text_(text) {}
    HRESULT ReadCharacters(BSTR* data) override {
        *data = SysAllocStringLen(done_ ? u"" : text_.data(), done_ ? 0 : static_cast<UINT>(text_.size()));
        done_ = true;
        return S_OK;
    }

private:
    const std::u16string& text_;
    bool done_ = false;
};

std::u16string RunningText() {
    std::u16string text;
    for (int i = 0; i < 4; ++i) text += kParagraph;
    return text;
}

// Runs the body with an engine over a registry of the benchmark's own, as
// every test has.
template <class Body>
void WithEngine(benchmark::State& state, Body&& body) {
    char folder[] = "/tmp/mv_translation_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("MEROVANCE_REGISTRY", folder, 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        ComPtr<ITranslationEngine2> engine = MakeEngine();
        const std::filesystem::path dictionary =
            std::filesystem::path(MV_ENGINE_LIBRARY).parent_path() / "Merovance E to J Dictionary.sdej";
        if (!engine) {
            state.SkipWithError("the engine library could not be loaded");
        } else if (!std::filesystem::exists(dictionary)) {
            state.SkipWithError("the system dictionary is missing beside the engine library");
        } else {
            body(engine.Get());
        }
    }
    CoUninitialize();
    std::filesystem::remove_all(folder);
}

// This benchmark's own words/s in a release build on a quiet machine before
// the speed work on transfer, parsing and look-up (worst bucket against 4-6
// words then: 2.01 on real prose, 2.38 on the licence texts): the ratio
// printed is to these.
constexpr double kBaselineProseWordsPerSecond = 4530.0;
constexpr double kBaselineLicenceWordsPerSecond = 4030.0;
// What a new user measured with mvtranslate on a lightly loaded machine when
// the speed work began (real prose, licence texts): "x_reported" is to these.
constexpr double kReportedProseWordsPerSecond = 7300.0;
constexpr double kReportedLicenceWordsPerSecond = 3800.0;
// Words per CPU second of all threads in a release build before the work on
// tree building and compile options (real prose, licence texts), and the
// rate wanted on one core: "x_today" and "x_wanted" are to these.
constexpr double kTodayProseWordsPerCpuSecond = 8800.0;
constexpr double kTodayLicenceWordsPerCpuSecond = 7600.0;
constexpr double kWantedWordsPerCpuSecond = 20000.0;

// CPU seconds of every thread of this process so far: words per CPU second
// hold on a busy machine, where the wall-clock figure does not.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Sentence {
    std::u16string text;
    int words = 0;
};

int WordsOf(std::string_view text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool letter = c != ' ' && c != '\t' && c != '\n' && c != '\r';
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    return words;
}

void AddSentence(std::vector<Sentence>& out, const std::string& text) {
    const int words = WordsOf(text);
    if (words > 0) out.push_back({ToWide(text, CP_UTF8), words});
}

// The English column of the shared real-prose development set.
std::vector<Sentence> ProseSentences() {
    std::vector<Sentence> out;
    std::ifstream file(std::string(MV_SOURCE_DIR) + "/../shared/eval/dev-prose.tsv");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        AddSentence(out, line.substr(0, line.find('\t')));
    }
    return out;
}

// The licence texts, paragraph lines joined and cut after ". ", "? ", "! ",
// "; " and ": " (where a reader's tool would hand the engine a sentence).
std::vector<Sentence> LicenceSentences() {
    std::vector<Sentence> out;
    for (const char* name : {"GPL-3", "Apache-2.0", "MPL-2.0", "BSD"}) {
        std::ifstream file(std::string("/usr/share/common-licenses/") + name);
        std::string paragraph;
        auto flush = [&] {
            std::string sentence;
            for (std::size_t i = 0; i < paragraph.size(); ++i) {
                sentence += paragraph[i];
                const bool end = std::string_view(".?!;:").find(paragraph[i]) != std::string_view::npos;
                if (end && (i + 1 == paragraph.size() || paragraph[i + 1] == ' ')) {
                    AddSentence(out, sentence);
                    sentence.clear();
                }
            }
            AddSentence(out, sentence);
            paragraph.clear();
        };
        for (std::string line; std::getline(file, line);) {
            if (line.find_first_not_of(" \t") == std::string::npos) {
                flush();
                continue;
            }
            const std::size_t first = line.find_first_not_of(" \t");
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += line.substr(first);
        }
        flush();
    }
    return out;
}

struct Bucket {
    int low;
    int high;
    const char* name;
};
constexpr std::array<Bucket, 7> kBuckets{{{1, 3, "1-3"},
                                          {4, 6, "4-6"},
                                          {7, 10, "7-10"},
                                          {11, 17, "11-17"},
                                          {18, 25, "18-25"},
                                          {26, 34, "26-34"},
                                          {35, 1000000, "35+"}}};

std::size_t BucketOf(int words) {
    for (std::size_t b = 0; b < kBuckets.size(); ++b)
        if (words >= kBuckets[b].low && words <= kBuckets[b].high) return b;
    return kBuckets.size() - 1;
}

// Translates every sentence once per iteration, each in its own call.
void TranslateSentences(benchmark::State& state, const std::vector<Sentence>& sentences, double baseline,
                        double reported, double today) {
    if (sentences.empty()) {
        state.SkipWithError("no text to translate");
        return;
    }
    WithEngine(state, [&](ITranslationEngine2* engine) {
        using Clock = std::chrono::steady_clock;
        std::vector<Bstr> sources;
        for (const Sentence& sentence : sentences) sources.emplace_back(std::u16string_view(sentence.text));
        std::array<double, kBuckets.size()> seconds{};
        std::array<double, kBuckets.size()> words{};
        double totalSeconds = 0.0, totalWords = 0.0, cpuSeconds = 0.0;
        {
            // The first sentence loads the dictionaries and tables: not timed.
            Bstr warmUp;
            engine->Translate(sources[0].Get(), warmUp.ReleaseAndGetAddressOf());
        }
        for (auto _ : state) {
            const Clock::time_point runStart = Clock::now();
            const double cpuStart = ProcessCpuSeconds();
            for (std::size_t k = 0; k < sentences.size(); ++k) {
                const Clock::time_point start = Clock::now();
                Bstr translated;
                if (FAILED(engine->Translate(sources[k].Get(), translated.ReleaseAndGetAddressOf()))) {
                    state.SkipWithError("translation failed");
                    return;
                }
                benchmark::DoNotOptimize(translated.Get());
                const std::size_t b = BucketOf(sentences[k].words);
                seconds[b] += std::chrono::duration<double>(Clock::now() - start).count();
                words[b] += sentences[k].words;
            }
            totalSeconds += std::chrono::duration<double>(Clock::now() - runStart).count();
            cpuSeconds += ProcessCpuSeconds() - cpuStart;
            for (const Sentence& sentence : sentences) totalWords += sentence.words;
        }
        const double rate = totalWords / totalSeconds;
        state.counters["words/s"] = rate;
        const double cpuRate = totalWords / cpuSeconds;
        state.counters["words/cpu-s"] = cpuRate;
        state.counters["x_today"] = cpuRate / today;
        state.counters["x_wanted"] = cpuRate / kWantedWordsPerCpuSecond;
        if (baseline > 0.0) state.counters["x_baseline"] = rate / baseline;
        if (reported > 0.0) state.counters["x_reported"] = rate / reported;
        // Microseconds per word in each bucket, and the worst bucket against 4-6 words.
        const double shortPerWord = words[1] > 0 ? seconds[1] / words[1] : 0.0;
        double worst = 0.0;
        for (std::size_t b = 0; b < kBuckets.size(); ++b) {
            if (words[b] == 0) continue;
            const double perWord = seconds[b] / words[b];
            state.counters[std::string("us/word ") + kBuckets[b].name] = perWord * 1e6;
            if (shortPerWord > 0.0) worst = std::max(worst, perWord / shortPerWord);
        }
        state.counters["worst/4-6"] = worst;
        std::printf("%.0f words/s by wall time, %.2f x the reported %.0f, %.2f x the baseline %.0f; worst bucket %.2f x "
                    "the 4-6-word time per word; %.0f words per CPU second of all threads, %.2f x today's %.0f, "
                    "%.2f x the %.0f wanted\n",
                    rate, rate / reported, reported, rate / baseline, baseline, worst, cpuRate, cpuRate / today, today,
                    cpuRate / kWantedWordsPerCpuSecond, kWantedWordsPerCpuSecond);
    });
}

void TranslateRealProse(benchmark::State& state) {
    static const std::vector<Sentence> sentences = ProseSentences();
    TranslateSentences(state, sentences, kBaselineProseWordsPerSecond, kReportedProseWordsPerSecond,
                       kTodayProseWordsPerCpuSecond);
}
BENCHMARK(TranslateRealProse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void TranslateLicenceTexts(benchmark::State& state) {
    static const std::vector<Sentence> sentences = LicenceSentences();
    TranslateSentences(state, sentences, kBaselineLicenceWordsPerSecond, kReportedLicenceWordsPerSecond,
                       kTodayLicenceWordsPerCpuSecond);
}
BENCHMARK(TranslateLicenceTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Eight runs of the real prose at the same time: on eight threads of one
// engine, and in eight processes of this program with an engine each (started
// and warmed up first, then let go together); words/s of each by wall clock
// and the ratio of the one engine to the processes.
constexpr int kConcurrentRuns = 8;
constexpr const char* kWorkerOption = "--translation-worker";

bool TranslateOne(ITranslationEngine2* engine, const Bstr& source) {
    Bstr translated;
    if (FAILED(engine->Translate(source.Get(), translated.ReleaseAndGetAddressOf()))) return false;
    benchmark::DoNotOptimize(translated.Get());
    return true;
}

bool TranslateAll(ITranslationEngine2* engine, const std::vector<Bstr>& sources) {
    for (const Bstr& source : sources) {
        if (!TranslateOne(engine, source)) return false;
    }
    return true;
}

std::vector<Bstr> ProseSources() {
    std::vector<Bstr> sources;
    for (const Sentence& sentence : ProseSentences()) sources.emplace_back(std::u16string_view(sentence.text));
    return sources;
}

double ProseWords() {
    double words = 0.0;
    for (const Sentence& sentence : ProseSentences()) words += sentence.words;
    return words;
}

// Writes a file whole under its name, so that whoever waits for the name reads it all.
void Publish(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path part = file.string() + ".part";
    std::ofstream(part) << text;
    std::filesystem::rename(part, file);
}

// The process side, in the folder given: "ready-N" once warmed up ("failed"
// when it could not be), then waits for "go", translates, and writes its
// steady-clock time at the end into "done-N".
int RunAsWorker(const std::filesystem::path& folder, const std::string& number) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int status = 1;
    {
        ComPtr<ITranslationEngine2> engine = MakeEngine();
        const std::vector<Bstr> sources = ProseSources();
        const bool ready = engine && !sources.empty() && TranslateOne(engine.Get(), sources.front());
        Publish(folder / ("ready-" + number), ready ? "ready" : "failed");
        if (ready) {
            while (!std::filesystem::exists(folder / "go")) std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (TranslateAll(engine.Get(), sources)) {
                const auto end = std::chrono::steady_clock::now().time_since_epoch();
                Publish(folder / ("done-" + number), std::to_string(std::chrono::duration<double>(end).count()));
                status = 0;
            }
        }
    }
    CoUninitialize();
    return status;
}

// Seconds from letting the workers go until the last is done; negative on a failure.
double RunWorkerProcesses(const std::filesystem::path& folder) {
    std::vector<pid_t> workers;
    for (int k = 0; k < kConcurrentRuns; ++k) {
        const std::string number = std::to_string(k);
        const std::filesystem::path registry = folder / ("registry-" + number);
        std::filesystem::create_directories(registry);
        const pid_t pid = testing::SpawnProgram({"/proc/self/exe", kWorkerOption, folder.string(), number},
                                                registry.string());
        if (pid > 0) workers.push_back(pid);
    }
    bool ok = static_cast<int>(workers.size()) == kConcurrentRuns;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (int k = 0; ok && k < kConcurrentRuns; ++k) {
        const std::filesystem::path ready = folder / ("ready-" + std::to_string(k));
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::string text;
        ok = (std::ifstream(ready) >> text) && text == "ready";
    }
    const double start = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    Publish(folder / "go", "go");  // also lets the ready ones end when another failed
    double end = start;
    for (pid_t pid : workers) {
        if (testing::WaitForExit(pid, std::chrono::minutes(10)) != 0) ok = false;
    }
    for (int k = 0; ok && k < kConcurrentRuns; ++k) {
        double done = 0.0;
        if (!(std::ifstream(folder / ("done-" + std::to_string(k))) >> done)) ok = false;
        end = std::max(end, done);
    }
    return ok ? end - start : -1.0;
}

void ConcurrentRunsOneEngineAgainstProcesses(benchmark::State& state) {
    const std::vector<Bstr> sources = ProseSources();
    const double words = ProseWords() * kConcurrentRuns;
    if (sources.empty()) {
        state.SkipWithError("no text to translate");
        return;
    }
    WithEngine(state, [&](ITranslationEngine2* engine) {
        if (!TranslateOne(engine, sources.front())) {
            state.SkipWithError("translation failed");
            return;
        }
        double engineSeconds = 0.0, processSeconds = 0.0;
        for (auto _ : state) {
            std::latch ready(kConcurrentRuns + 1);
            std::atomic<bool> failed{false};
            std::vector<std::thread> runs;
            for (int k = 0; k < kConcurrentRuns; ++k) {
                runs.emplace_back([&] {
                    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                    ready.arrive_and_wait();
                    if (!TranslateAll(engine, sources)) failed = true;
                    CoUninitialize();
                });
            }
            ready.arrive_and_wait();
            const auto start = std::chrono::steady_clock::now();
            for (std::thread& run : runs) run.join();
            engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            char folder[] = "/tmp/mv_translation_workers_XXXXXX";
            const double seconds = mkdtemp(folder) ? RunWorkerProcesses(folder) : -1.0;
            std::filesystem::remove_all(folder);
            if (failed || seconds < 0.0) {
                state.SkipWithError("a concurrent run failed");
                return;
            }
            processSeconds += seconds;
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["engine words/s"] = words * iterations / engineSeconds;
        state.counters["processes words/s"] = words * iterations / processSeconds;
        state.counters["engine/processes"] = processSeconds / engineSeconds;
        std::printf("8 runs: one engine %.0f words/s, 8 processes %.0f words/s, ratio %.2f (at least 0.90 wanted)\n",
                    words * iterations / engineSeconds, words * iterations / processSeconds,
                    processSeconds / engineSeconds);
    });
}
BENCHMARK(ConcurrentRunsOneEngineAgainstProcesses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One English sentence of exactly `words` words: clauses joined by "and",
// "but", "because" ... with commas, as long letters and reports run on.
std::u16string LongSentence(int words) {
    static const char* const kClauses[] = {
        "the engineers checked the old bridge near the station on Monday",
        "the workers repaired the narrow road behind the new school",
        "the children watched the large trucks from the window of the library",
        "the manager sent a short report to the office in the city",
        "my sister bought fresh bread at the small bakery on the corner",
        "the farmers sold their apples at the market every Saturday morning"};
    static const char* const kJoints[] = {", and", ", but", " because", ", so", ", while", " and"};
    std::string text;
    int count = 0;
    for (int k = 0; count < words; ++k) {
        std::string clause = k == 0 ? "" : kJoints[k % 6];
        clause += (k == 0 ? "" : " ") + std::string(kClauses[k % 6]);
        std::istringstream in(clause);
        for (std::string word; in >> word && count < words; ++count) {
            if (!text.empty()) text += ' ';
            text += word;
        }
    }
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() == ',') text.pop_back();
    return ToWide(text + ".", CP_UTF8);
}

// Latin letters left in a translation: the English the engine gave back.
int EnglishWordsLeft(std::u16string_view text) {
    int left = 0;
    bool inWord = false;
    for (char16_t c : text) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (letter && !inWord) ++left;
        inWord = letter;
    }
    return left;
}

// A sentence too long to analyse whole is translated chunk by chunk: the time
// of 50, 100, 200 and 300 words, and each against the 50-word time per word
// (1.0 is linear in the length); and the English words left (none).
void TranslateLongSentences(benchmark::State& state) {
    WithEngine(state, [&](ITranslationEngine2* engine) {
        using Clock = std::chrono::steady_clock;
        constexpr std::array<int, 4> kLengths{50, 100, 200, 300};
        std::vector<Bstr> sources;
        for (int words : kLengths) sources.emplace_back(std::u16string_view(LongSentence(words)));
        {
            Bstr warmUp;
            engine->Translate(sources[0].Get(), warmUp.ReleaseAndGetAddressOf());
        }
        std::array<double, kLengths.size()> seconds{};
        int english = 0;
        for (auto _ : state) {
            for (std::size_t k = 0; k < kLengths.size(); ++k) {
                const Clock::time_point start = Clock::now();
                Bstr translated;
                if (FAILED(engine->Translate(sources[k].Get(), translated.ReleaseAndGetAddressOf()))) {
                    state.SkipWithError("translation failed");
                    return;
                }
                seconds[k] += std::chrono::duration<double>(Clock::now() - start).count();
                english += EnglishWordsLeft(std::u16string_view(translated.Get(), SysStringLen(translated.Get())));
            }
        }
        const double iterations = static_cast<double>(state.iterations());
        for (std::size_t k = 0; k < kLengths.size(); ++k) {
            const std::string words = std::to_string(kLengths[k]);
            state.counters["ms " + words] = seconds[k] / iterations * 1e3;
            state.counters["ratio " + words + "/50"] =
                (seconds[k] / kLengths[k]) / (seconds[0] / kLengths[0]);
            std::printf("%3d words: %8.1f ms, %.2f x the 50-word time per word\n", kLengths[k],
                        seconds[k] / iterations * 1e3, (seconds[k] / kLengths[k]) / (seconds[0] / kLengths[0]));
        }
        state.counters["english words left"] = english / iterations;
    });
}
BENCHMARK(TranslateLongSentences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every sentence end of the same text in one timed search.
void FindSentenceEnds(benchmark::State& state) {
    WithEngine(state, [&](ITranslationEngine2* engine) {
        ComPtr<ISentenceEndFinder3> finder;
        if (FAILED(engine->QueryInterface(IidOf<ISentenceEndFinder3>(), finder.ReleaseAndGetVoidAddressOf()))) {
            state.SkipWithError("no sentence-end finder");
            return;
        }
        const std::u16string text = RunningText();
        for (auto _ : state) {
            ComPtr<TextSource> source = MakeComObject<TextSource>(text);
            VARIANT ends;
            VariantInit(&ends);
            if (FAILED(finder->FindNextEndsTimed(static_cast<ITranslationSource*>(source.Get()), 0, nullptr,
                                                 600000, &ends))) {
                state.SkipWithError("the search failed");
                break;
            }
            VariantClear(&ends);
        }
        state.counters["characters/s"] = benchmark::Counter(static_cast<double>(text.size()) * state.iterations(),
                                                            benchmark::Counter::kIsRate);
    });
}
BENCHMARK(FindSentenceEnds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == kWorkerOption) return RunAsWorker(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
