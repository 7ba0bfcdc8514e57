/*
 * Sets up a small dictionary environment on disk and hands out managers over it. The constructor
 * compiles a system dictionary into the temporary folder and installs openers that lead to it;
 * these are shared by the process, so the destructor puts the previous ones back. A test first
 * makes its user dictionary files, passes their paths to the preferences, and then asks a fresh
 * engine for a manager over those preferences. The watcher and the counting helper let the test
 * observe what followed.
 */
#include "engine/browsing/tests/browsing_fixture.h"

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "engine/server/translation_engine.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/win32/codepage.h"

namespace mv::testing {

namespace {

// Only the built-in path is overridden, so the built-in dictionary name leads to the file compiled
// for the test while the other openers behave as in the base class.
class SmallSystemDictionary final : public DictionaryOpeners {
public:
    explicit SmallSystemDictionary(std::string path) : path_(std::move(path)) {}
    std::string BuiltInSystemDictionaryPath() override { return path_; }

private:
    std::string path_;
};

}  // namespace

std::vector<std::u16string> Texts(const VARIANT& value) {
    EXPECT_EQ(V_VT(&value), VT_ARRAY | VT_BSTR);
    return SafeArrayToWideStrings(value);
}

// The call is recorded before anything else happens, so it counts even if the callback re-enters
// or the watcher throws. The entries are kept as bare pointers without a reference: compare them,
// but do not use them after the call.
HRESULT RecordingWatcher::DictionaryChanged(BSTR dictionaryName, IDispatch* oldEntry, IDispatch* newEntry) {
    calls.push_back({std::u16string(BstrView(dictionaryName)), oldEntry, newEntry});
    if (during) during();
    if (throws) throw 42;
    return answer;
}

// The file is opened afresh from its path, so the count does not come from an object the test
// already holds. If the call fails, the test fails and the count stays 0.
ULONG UserEntryCount(const std::string& path) {
    ComPtr<IDispatch> file;
    file.Attach(OpenUserDictionaryDispatch(ToWide(path), 1));
    ULONG count = 0;
    EXPECT_EQ(S_OK, As<IUDFile>(file.Get())->NumberOfEntries(&count));
    return count;
}

UDEntryInOSS_EX NounRecord(const std::u16string& word, const std::u16string& translation) {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(3);
    e.SetSourceInflection(0, word);
    e.SetTranslation(translation);
    return e;
}

BrowsingFixture::BrowsingFixture() {
    DictionarySource source;
    source.number = 1;
    // The two entries here are the count of 2 that the dictionary information test expects of the
    // system dictionary.
    source.entries.push_back(SimpleEntry("book", "N", "hon"));
    source.entries.push_back(SimpleEntry("run", "VI01", "hasiru"));
    systemPath = (dir / "system.sdej").string();
    // The file is written before the openers that name it are installed, so a dictionary opened
    // through them finds it complete.
    dictcompiler::WriteCompiledDictionaryFile(source, systemPath, CompiledFormat::k50);
    previous = InstallDictionaryOpeners(std::make_shared<SmallSystemDictionary>(systemPath));
    InstallDictionaryBrowsing();
}

BrowsingFixture::~BrowsingFixture() { InstallDictionaryOpeners(previous); }

// Entries go in through the same file object that the editing methods use. It is released on
// return, and only the path is left for the test to pass to the preferences.
std::string BrowsingFixture::UserDictionary(const std::string& name, const std::vector<UDEntryInOSS_EX>& entries) {
    InstallUserDictionaryFiles();
    const std::string path = (dir / name).string();
    ComPtr<IDispatch> file;
    file.Attach(OpenUserDictionaryDispatch(ToWide(path), 0));
    EXPECT_TRUE(file);
    const ComPtr<IUDFile> editor = As<IUDFile>(file.Get());
    for (const UDEntryInOSS_EX& record : entries) {
        ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
        EXPECT_EQ(S_OK, editor->AddEntry(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()), nullptr));
    }
    return path;
}

ComPtr<TranslationPreferences> BrowsingFixture::Preferences(const std::vector<std::string>& userDictionaries) {
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
    std::vector<std::string> list{"builtin://Merovance E to J Dictionary.sdej"};
    list.insert(list.end(), userDictionaries.begin(), userDictionaries.end());
    list.push_back("");
    // The keys are numbered from 0 without gaps. With one user dictionary, Dictionary_0 is the
    // built-in one and Dictionary_1 the given path.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Bstr name{std::u16string_view(u"Dictionary_" + ToWide(std::to_string(i)))};
        Bstr value{std::u16string_view(ToWide(list[i]))};
        EXPECT_EQ(S_OK, prefs->put_Preference(name.Get(), value.Get()));
    }
    return prefs;
}

// The engine lives only for this call; the tests go on using the manager after their own reference
// to the engine is gone.
ComPtr<IDispatch> BrowsingFixture::Manager(TranslationPreferences* preferences) {
    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    ComPtr<IDispatch> manager;
    EXPECT_EQ(S_OK, static_cast<IDictionaryBrowsingFinder*>(engine.Get())
                        ->GetDictionaryBrowsingInterface(preferences->AsDispatch(), manager.ReleaseAndGetAddressOf()));
    return manager;
}

}  // namespace mv::testing
