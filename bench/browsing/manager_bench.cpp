// The browsing manager's bulk work: an AllEntries look-up over 50,000
// entries (target: at least 50,000 results per second), and exporting and
// re-importing 10,000 user entries (target: at least 2,000 entries per
// second each way).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/analysis/pos_names.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/lookup_matching.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/translation_preferences.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Both benchmarks write dictionary files to a scratch folder, install an Opener that names the
// system dictionary, and create a DictionaryBrowsingManager from preferences that list the
// dictionaries. AllEntries turns the manager's callback look-up into a blocking call: Collector
// gathers the results and wakes the waiting thread when the list ends. One benchmark counts the
// results from a large system dictionary; the other keeps the user entries and passes them through
// Export and Import. The order at the end matters: managers and preferences are released first,
// then the former openers are put back, then the folder and the apartment go.
template <class I>
ComPtr<I> As(IUnknown* object) {
    ComPtr<I> result;
    if (object) object->QueryInterface(IidOf<I>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

// Declared first in each benchmark so that it is destroyed last, after the COM pointers. The
// apartment is multithreaded, so Collector::Wait may block without running a message loop.
struct ApartmentScope {
    ApartmentScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ApartmentScope() { CoUninitialize(); }
};

class Opener final : public DictionaryOpeners {
public:
    explicit Opener(std::string path) : path_(std::move(path)) {}
    std::string BuiltInSystemDictionaryPath() override { return path_; }

private:
    std::string path_;
};

// Counts results, or keeps them, until the end of the list.
class Collector final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>> {
public:
    bool keep = false;
    // A null item marks the end of the list. Results are counted and stored under the lock, as
    // they may come in on another thread than the one in Wait.
    HRESULT LookupResult(IDispatch* item) override {
        std::lock_guard hold(lock_);
        if (item) {
            ++count;
            if (keep) kept.emplace_back(item);
        } else {
            ended_ = true;
            done_.notify_all();
        }
        return S_OK;
    }
    // The predicate covers an end that came before the wait began. ended_ is not reset, so a
    // Collector serves one look-up; count and kept are read without the lock afterwards, which
    // relies on the null item being the last call.
    void Wait() {
        std::unique_lock hold(lock_);
        done_.wait(hold, [&] { return ended_; });
    }
    IDispatch* AsDispatch() { return static_cast<DefaultDispatch*>(this); }
    std::size_t count = 0;
    std::vector<ComPtr<IDispatch>> kept;

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool ended_ = false;
};

struct Folder {
    Folder() : path(fs::temp_directory_path() / ("mv-manager-bench-" + std::to_string(getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// Writes i in base 26 with the lowest digit first, padded with 'a' to six letters: 26 gives
// "abaaaa" and 27 "bbaaaa". The words differ for i from 0 up to 26^6 - 1.
std::string Word(int i) {
    std::string word;
    for (int n = i; word.size() < 6; n /= 26) word += static_cast<char>('a' + n % 26);
    return word;
}

// The names count up from Dictionary_0, which is the built-in dictionary; user dictionaries follow
// in the order given, so a single one becomes Dictionary_1.
ComPtr<TranslationPreferences> Preferences(const std::vector<std::string>& userDictionaries) {
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
    std::vector<std::string> list{"builtin://Merovance E to J Dictionary.sdej"};
    for (const std::string& user : userDictionaries) list.push_back("file:///" + user);
    list.push_back("");
    for (std::size_t i = 0; i < list.size(); ++i) {
        Bstr name{std::u16string_view(u"Dictionary_" + ToWide(std::to_string(i)))};
        Bstr value{std::u16string_view(ToWide(list[i]))};
        prefs->put_Preference(name.Get(), value.Get());
    }
    return prefs;
}

std::vector<ComPtr<IDispatch>> AllEntries(IDispatch* manager, std::size_t* count, bool keep) {
    ComPtr<Collector> collector = MakeComObject<Collector>();
    collector->keep = keep;
    Bstr text{std::u16string_view(u"")}, on{std::u16string_view(u"SourceText")},
        mode{std::u16string_view(u"AllEntries")}, pos{std::u16string_view(u"AnyPOS")};
    As<IDictionaryBrowsing_Lookup>(manager)->Lookup(text.Get(), on.Get(), mode.Get(), pos.Get(), collector->AsDispatch());
    collector->Wait();
    if (count) *count = collector->count;
    return std::move(collector->kept);
}

void AllEntriesLookup(benchmark::State& state) {
    ApartmentScope apartment;
    Folder folder;
    dictcompiler::DictionarySource source;
    for (int i = 0; i < 50000; ++i) {
        dictcompiler::FinePOSSource noun;
        noun.posCode = POSCodeOfName("N");
        dictcompiler::ParaphraseSource translation;
        translation.translation = "hoN";
        translation.key = i + 1;  // each translation is its own result
        noun.paraphrases.push_back(translation);
        source.entries.push_back({Word(i), {noun}});
    }
    // Word varies its first letter fastest, so its order is not alphabetical: Word(1) is "baaaaa"
    // but sorts after Word(26), "abaaaa".
    std::sort(source.entries.begin(), source.entries.end(),
              [](const auto& a, const auto& b) { return a.headword < b.headword; });
    const std::string path = (folder.path / "system.sdej").string();
    dictcompiler::WriteCompiledDictionaryFile(source, path, dictcompiler::CompiledFormat::k50);
    const auto previous = InstallDictionaryOpeners(std::make_shared<Opener>(path));
    {
        ComPtr<TranslationPreferences> prefs = Preferences({});
        const ComPtr<IDispatch> manager = DictionaryBrowsingManager::Create(prefs->AsDispatch());
        std::size_t results = 0;
        for (auto _ : state) {
            std::size_t count = 0;
            AllEntries(manager.Get(), &count, false);
            results += count;
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(results));
        state.counters["results_per_lookup"] = static_cast<double>(results) / static_cast<double>(state.iterations());
        // Collector wakes this thread from inside the callback, so the request behind it may not
        // have finished; waiting here lets it do so before the manager and the openers go.
        WaitForLookupRequests();
    }
    InstallDictionaryOpeners(previous);
}
BENCHMARK(AllEntriesLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file object and its editor are released on return, so the caller gets the path of a file no
// longer held here. With entries 0 nothing is added, which is how the import targets are made.
std::string UserDictionary(const fs::path& path, int entries) {
    InstallUserDictionaryFiles();
    ComPtr<IDispatch> file;
    file.Attach(OpenUserDictionaryDispatch(ToWide(path.string()), 0));
    const ComPtr<IUDFile> editor = As<IUDFile>(file.Get());
    for (int i = 0; i < entries; ++i) {
        UDEntryInOSS_EX record;
        record.SetGrossPOS(3);
        record.SetSourceInflection(0, ToWide(Word(i)));
        record.SetTranslation(u"\u307b\u3093");
        ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
        editor->AddEntry(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()), nullptr);
    }
    return path.string();
}

Variant DispatchArray(const std::vector<ComPtr<IDispatch>>& elements) {
    Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(elements.size()));
    // SafeArrayPutElement adds a reference for each object, so the array and the vector own theirs
    // separately.
    for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) SafeArrayPutElement(array, &i, elements[i].Get());
    V_VT(&value) = VT_ARRAY | VT_DISPATCH;
    V_ARRAY(&value) = array;
    return value;
}

void ExportAndImportUserEntries(benchmark::State& state) {
    ApartmentScope apartment;
    Folder folder;
    dictcompiler::DictionarySource empty;
    const std::string system = (folder.path / "system.sdej").string();
    // With an empty system dictionary, AllEntries below yields just the user entries.
    dictcompiler::WriteCompiledDictionaryFile(empty, system, dictcompiler::CompiledFormat::k50);
    const auto previous = InstallDictionaryOpeners(std::make_shared<Opener>(system));
    constexpr int kEntries = 10000;
    {
        const std::string source = UserDictionary(folder.path / "source.mvuej", kEntries);
        ComPtr<TranslationPreferences> prefs = Preferences({source});
        const ComPtr<IDispatch> manager = DictionaryBrowsingManager::Create(prefs->AsDispatch());
        const std::vector<ComPtr<IDispatch>> entries = AllEntries(manager.Get(), nullptr, true);
        const Variant array = DispatchArray(entries);
        int round = 0;
        for (auto _ : state) {
            Bstr text;
            As<IDictionaryBrowsing_ExportImport>(manager.Get())->Export(array, nullptr, text.ReleaseAndGetAddressOf());
            // Making the empty target and its manager is not timed. The new number gives each
            // round its own file, target0 then target1, so an import does not meet entries of an
            // earlier round.
            state.PauseTiming();
            const std::string target = UserDictionary(folder.path / ("target" + std::to_string(round++) + ".mvuej"), 0);
            ComPtr<TranslationPreferences> targetPrefs = Preferences({target});
            const ComPtr<IDispatch> importer = DictionaryBrowsingManager::Create(targetPrefs->AsDispatch());
            // Built with the same prefix as in Preferences, so it equals the entry in the target's
            // dictionary list.
            Bstr name{std::u16string_view(ToWide("file:///" + target))};
            state.ResumeTiming();
            As<IDictionaryBrowsing_ExportImport>(importer.Get())->Import(name.Get(), text.Get(), nullptr, nullptr);
        }
        // One item is an entry both exported and imported, so the rate covers the two ways
        // together: 10,000 entries at 5 s each way give 1,000 items per second.
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
        WaitForLookupRequests();
    }
    InstallDictionaryOpeners(previous);
}
BENCHMARK(ExportAndImportUserEntries)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace mv
