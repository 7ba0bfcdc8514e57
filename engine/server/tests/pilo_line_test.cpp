// Behaviours of the add-in line's engine where the two lines differ: built-in
// defaults only, the user dictionaries decoded last to first, ValidateDictionary
// that opens the dictionary, no message of its own for code 36, and the class
// id its preferences report.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/server/decore_prefs_access.h"
#include "engine/server/engine_messages.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/tests/program_test_support.h"
#include "engine/server/translation_engine.h"
#include "engine/translator/tests/mirror_translation_services.h"
#include "platform/com/activation.h"
#include "platform/win32/registry.h"

namespace mv {
namespace {

using testing::ReadPreferences;

// A class object that counts the objects asked of it and makes none.
class CountingFactory final : public ComObject<IClassFactory> {
public:
    int requests = 0;
    HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
        ++requests;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(PiloLineTest, DefaultsAreTheBuiltInOnesEvenWithAConnectorRegistered) {
    testing::ApartmentScope apartment;
    const CLSID connectorClass = MakeGuid("5E1F0C2A-7B41-4D8E-9C3A-2F6B8D1E4A71");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "OrrelConnector.Connector.1\\CLSID", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    const std::string clsid = "{5E1F0C2A-7B41-4D8E-9C3A-2F6B8D1E4A71}";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                   static_cast<DWORD>(clsid.size() + 1));
    RegCloseKey(key);
    ComPtr<CountingFactory> factory = MakeComObject<CountingFactory>();
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, CoRegisterClassObject(connectorClass, static_cast<IClassFactory*>(factory.Get()),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));

    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    ComPtr<IDispatch> prefs;
    ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(engine.Get())->GetDefaultPreferences(prefs.ReleaseAndGetAddressOf()));
    const auto values = ReadPreferences(prefs.Get());
    EXPECT_EQ(33u, values.size());
    EXPECT_EQ(u"builtin://Merovance E to J Dictionary.sdej", values.at(u"Dictionary_0"));
    EXPECT_EQ(u"", values.at(u"Dictionary_1"));
    EXPECT_EQ(u"Closest", values.at(u"FuzzyStrength"));
    EXPECT_EQ(0, factory->requests) << "the connector is never created";
    CoRevokeClassObject(cookie);
}

// What the engine's library holds: this line's has no connector and none of
// the readers of the dictionary list files. The readers are looked for by
// their symbols: a short file name may be built into the code as immediates
// and appear nowhere as text.
TEST(PiloLineTest, TheProgramCarriesNoConnectorAndNoListFileNames) {
    auto contents = [](const std::string& program) {
        const std::string path = testing::BuiltProgramPath("lib" + program + ".so");
        std::ifstream file(path, std::ios::binary);
        EXPECT_TRUE(file) << path;
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string pilo = contents("PiloEngine");
    const std::string tenzo = contents("TenzoEngine");
    for (const std::string word : {"ReadBuiltInDictionaryList", "ReadTechnicalDictionaryList", "OrrelConnector"}) {
        std::u16string wide(word.begin(), word.end());
        const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        EXPECT_EQ(std::string::npos, pilo.find(word)) << word;
        EXPECT_EQ(std::string::npos, pilo.find(wideBytes)) << word;
        EXPECT_TRUE(tenzo.find(word) != std::string::npos || tenzo.find(wideBytes) != std::string::npos)
            << word << " (the other line's program, to show the search finds it)";
    }
}

class PiloDecodingTest : public testing::PreferencesFixture {
protected:
    std::shared_ptr<const DecorePrefs> Record() { return prefs->CachedDecorePrefs(nullptr, true); }
};

TEST_F(PiloDecodingTest, UserDictionariesAreOpenedLastToFirst) {
    const std::string technical = WriteDictionary("T.tdej", 7);
    struct Case {
        std::vector<std::string> list;
        std::vector<std::string> userOpens;
    };
    const Case cases[] = {
        {{"builtin://Merovance E to J Dictionary.sdej", "A.mvuej", technical, "B.mvuej", "file:///C.MVUEJ"},
         {"C.MVUEJ", "B.mvuej", "A.mvuej"}},
        {{"A.mvuej", "builtin://Mine.mvuej", "s.sdej", "B.mvuej"}, {"B.mvuej", "Mine.mvuej", "A.mvuej"}},
        {{"s.sdej", "Only.mvuej"}, {"Only.mvuej"}},
        {{"s.sdej"}, {}},
    };
    for (const Case& c : cases) {
        prefs = MakeComObject<TranslationPreferences>();
        openers->userOpens.clear();
        Dictionaries(c.list);
        ASSERT_TRUE(Record());
        std::vector<std::string> opened;
        for (const auto& [path, modifiable] : openers->userOpens) opened.push_back(path);
        EXPECT_EQ(c.userOpens, opened) << c.list.size();
    }
    // The technical and system dictionaries keep their places among them.
    prefs = MakeComObject<TranslationPreferences>();
    Dictionaries({"s.sdej", "A.mvuej", technical, "B.mvuej", "C.mvuej"});
    EXPECT_EQ((std::vector<std::string>{BuiltInSystemDictionaryLocation(), "file:///C.mvuej", "file:///" + technical,
                                        "file:///B.mvuej", "file:///A.mvuej"}),
              Record()->mangledNames);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 10001, 7, 10002, 10003}), Record()->dictionaryNumbers);
}

TEST_F(PiloDecodingTest, ValidateDictionaryOpensTheDictionary) {
    const std::string notes = WriteDictionary("notes.txt", 0);
    const std::string words = WriteDictionary("words.mvuej", 0);
    struct Case {
        std::string name;
        HRESULT result;
        std::vector<LONG> codes;
    };
    const Case cases[] = {
        {"builtin://Whatever Name.sdej", S_OK, {}},
        {"file:///" + words, S_OK, {}},
        {"file:///" + notes, E_FAIL, {2}},
        {Path("missing.tdej"), E_FAIL, {2}},
        {"archive.tmaej", S_OK, {}},
    };
    for (const Case& c : cases) {
        errors->entries.clear();
        Bstr name(std::u16string_view(ToWide(c.name)));
        EXPECT_EQ(c.result, prefs->ValidateDictionary(name.Get(), static_cast<IDispatch*>(errors.Get()))) << c.name;
        EXPECT_EQ(c.codes, Codes()) << c.name;
    }
    EXPECT_EQ(1, openers->opens["archive.tmaej"]);
    EXPECT_EQ(1, openers->opens[Path(std::string(kBuiltInSystemDictionaryName))]) << "the system dictionary is opened";
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{words, false}}), openers->userOpens);
}

TEST(PiloLineTest, CodeThirtySixHasNoMessageOfItsOwn) {
    const Variant abc(u"abc");
    const Variant empty;
    EXPECT_EQ("Unknown error message (#36,abc,,,)- []", FormatEngineMessage(36, abc, empty, empty, empty, u""));
    EXPECT_EQ("Unknown translation engine error.", FormatEngineMessage(9999, empty, empty, empty, empty, u""));
}

TEST(PiloLineTest, PreferencesNameTheirClassOfThisLine) {
    testing::ApartmentScope apartment;
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
    CLSID clsid{};
    EXPECT_EQ(S_OK, prefs->GetClassID(&clsid));
    EXPECT_EQ(MakeGuid("0A9342F1-36D4-4633-9087-4E43489232BA"), clsid);
}

// HTML through the engine's real run, with a test double in place of
// analysis and generation: bold, italics and fonts stay around their words
// (only the web proxy's interlinear copy leaves them out), and a META
// charset declaration keeps its text.
TEST_F(PiloDecodingTest, HtmlTranslatesWithThisLinesScheme) {
    MakeComObject<TranslationEngine>();  // the engine's own services first, then the double
    testing::InstalledMirror mirror;
    Dictionaries({WriteDictionary("s.sdej", 1)});
    Put(u"HTML", u"1");
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"<p>I <b>see</b> <font face=\"Arial\" size=2>it</font>.</p>",
         u"<p>[I]<b>[see]</b><font face=\"Arial\" size=2>[it]</font>.</p>"},
        {u"<p>A <i>new</i> day.</p>", u"<p>[A]<i>[new]</i>[day].</p>"},
        {u"<p><font size=3>Big</font> words.</p>", u"<p><font size=3>[Big]</font>[words].</p>"},
    };
    for (const Case& c : cases) {
        ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
        engine->put_Preferences(prefs->AsDispatch());
        Bstr source(std::u16string_view(c.text));
        Bstr translated;
        ASSERT_EQ(S_OK, static_cast<ITranslationEngine3*>(engine.Get())
                            ->Translate(source.Get(), translated.ReleaseAndGetAddressOf()));
        EXPECT_EQ(ToNarrow(c.expected, CP_UTF8), ToNarrow(translated.Str(), CP_UTF8));
    }
}

}  // namespace
}  // namespace mv
