// XlateHelper with the add-in line's real engine in its own process: the
// engine pair, background runs through the filter adapter, synchronous
// translation, and look-ups through the engine's dictionary browsing with
// the registered pair preference object.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include "helper/helper_engine_access.h"
#include "helper/helper_module.h"
#include "helper/tests/helper_test_doubles.h"
#include "helper/xlate_helper.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "platform/xml/xml_document.h"

// Declared by hand, as POSIX leaves this declaration to the program. RunProgram passes it on so
// that the child sees the same environment as the test.
extern char** environ;

namespace mv::helper {
namespace {

using namespace testing;

// The environment variable wins over the directory compiled in under the same name, so a moved
// build tree can be tested without building again.
std::string BuiltFile(const std::string& name) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    return std::string(dir ? dir : MV_BINARY_DIR) + "/bin/" + name;
}

// Runs the program to its end and gives its exit code. The answer is -1 when it could not be
// started, could not be waited for or did not exit normally, for example when a signal ended it,
// so a caller that compares with 0 catches all of these.
int RunProgram(const std::string& program, const std::string& argument) {
    // posix_spawn wants an array of non-const pointers that ends with a null pointer. By
    // convention the first element is the program's own path.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn takes the path as given and does not search PATH, which is why callers pass the
    // full name from BuiltFile.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // Waiting here makes the registration complete before the caller goes on; otherwise the engine
    // might be asked for before its keys exist.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Until the add-in line's locator is in place: the description of the
// registered engine of the one pair it serves.
EngineSpecification EngineOfThePair(const std::vector<std::string>&, const std::string& pair) {
    // An empty description stands for an unknown pair. The helper turns it into S_FALSE, as the
    // Klingon case below shows.
    if (pair != "English to Japanese") return {};
    ComPtr<ITranslationEngine3> engine;
    // CLSCTX_LOCAL_SERVER asks for the engine in a process of its own, so the calls the helper
    // makes on it cross a process border.
    if (FAILED(CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine))) return {};
    ComPtr<IDispatch> specification;
    if (FAILED(engine->get_TranslationEngineSpecification(specification.ReleaseAndGetAddressOf()))) return {};
    return EngineSpecification(specification);
}

// Sets up a helper made in this process with an engine that runs outside it. The resolver and the
// run-apart switch are process-wide, so what SetUp turns on TearDown has to turn off again.
class EngineProcessTest : public ::testing::Test {
protected:
    // The order matters: COM has to be ready before objects are made, the engine has to be
    // registered before the resolver is asked for it, and the resolver has to be in place before a
    // test sets a pair. The fatal checks keep the test body from running after a failed step.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(0, RunProgram(BuiltFile("PiloEngine"), "/RegServer"));
        com::SetLocalServersRunApart(true);
        InstallSpecificationResolver(EngineOfThePair);
        ComPtr<IClassFactory> factory;
        // The helper is made through its class object, as COM would do it, but without needing
        // registry entries for it.
        ASSERT_EQ(S_OK, GetHelperClassObject(CLSID_XlateHelper, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()));
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IXlateHelper4, helper.ReleaseAndGetVoidAddressOf()));
    }
    // The helper goes first, while the apartment and the engine's process can still be reached.
    // CoUninitialize comes last because interface pointers must not be released after it.
    void TearDown() override {
        helper.Reset();
        InstallSpecificationResolver({});
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    // Dispatches this thread's messages until the filter has heard Done.
    static void RunUntilDone(const std::shared_ptr<FilterRecord>& record) {
        record->quitOnDone = true;
        MSG message;
        // In a single-threaded apartment, calls from the engine's process arrive through this
        // thread's messages, so the filter hears nothing unless they are dispatched. GetMessageW
        // answers 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    ComPtr<IXlateHelper4> helper;
};

TEST_F(EngineProcessTest, EnginePairOfTheEngineInItsOwnProcess) {
    // Before a pair is set, having no engine is no error: S_OK with a null pointer.
    ComPtr<IDispatch> engine;
    ASSERT_EQ(S_OK, helper->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(engine);

    ASSERT_EQ(S_OK, helper->SetEnginePair(Bstr(u"English to Japanese").Get()));
    Bstr pair;
    ASSERT_EQ(S_OK, helper->GetCurrentEnginePair(pair.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"English to Japanese", pair.View());
    ASSERT_EQ(S_OK, helper->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
    ASSERT_TRUE(engine);

    // Setting the pair that is already current must keep the engine. The first pointer is still
    // held, so its address cannot have been given to a new object and the comparison can be relied
    // on.
    ASSERT_EQ(S_OK, helper->SetEnginePair(Bstr(u"English to Japanese").Get()));
    ComPtr<IDispatch> same;
    ASSERT_EQ(S_OK, helper->GetCurrentEngine(same.ReleaseAndGetAddressOf()));
    EXPECT_EQ(engine.Get(), same.Get());

    // An unknown pair does more than fail: it also lets go of the engine held so far, so the
    // helper does not go on translating with the previous pair.
    EXPECT_EQ(S_FALSE, helper->SetEnginePair(Bstr(u"English to Klingon").Get()));
    ASSERT_EQ(S_OK, helper->GetCurrentEngine(same.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(same);
    EXPECT_EQ(DISP_E_EXCEPTION, helper->GetCurrentEnginePair(pair.ReleaseAndGetAddressOf()));
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so it is read right after
    // the call that failed.
    ASSERT_EQ(S_OK, GetErrorInfo(0, info.ReleaseAndGetAddressOf()));
    Bstr source, description;
    info->GetSource(source.ReleaseAndGetAddressOf());
    info->GetDescription(description.ReleaseAndGetAddressOf());
    EXPECT_EQ(u"TenzoHelper.XlateHelper.3", source.View());
    EXPECT_EQ(u"翻訳エンジンが設定されていません。", description.View());
}

TEST_F(EngineProcessTest, RunsReachTheFilterThroughItsInfoInterface) {
    // Without an engine the filter must stay untouched, and StopTranslate is still fine with
    // nothing to stop.
    auto idle = std::make_shared<FilterRecord>();
    EXPECT_EQ(S_FALSE, helper->StartTranslate(MakeFilter(kInfo, idle).Get()));
    EXPECT_TRUE(idle->calls.empty());
    EXPECT_EQ(S_OK, helper->StopTranslate());

    ASSERT_EQ(S_OK, helper->SetEnginePair(Bstr(u"English to Japanese").Get()));
    // One filter offers just the info interface, the other offers all of them. Both must be driven
    // through info alone, so the second pass shows that info goes before the rest.
    for (unsigned facets : {unsigned{kInfo}, unsigned{kInfo | kSource | kSink | kFancySink | kProgress}}) {
        auto record = std::make_shared<FilterRecord>();
        record->text = u"I have a book. She reads it.";
        ASSERT_EQ(S_OK, helper->StartTranslate(MakeFilter(facets, record).Get()));
        RunUntilDone(record);
        ASSERT_FALSE(record->calls.empty());
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        for (const std::string& call : record->calls) EXPECT_EQ(0u, call.rfind("info.", 0)) << call;
        EXPECT_EQ("info.Done", record->calls.back());
        // The text has two sentences, and one piece is written for each.
        EXPECT_EQ(2u, record->written.size());
        EXPECT_NE(std::find(record->calls.begin(), record->calls.end(), "info.WriteSentence"), record->calls.end());
        EXPECT_EQ(S_OK, helper->StopTranslate());
    }

    // The two synchronous calls must agree for the same text. The translation itself is left open,
    // as it depends on the engine.
    Bstr a, b;
    ASSERT_EQ(S_OK, helper->SyncTranslate(Bstr(u"I have a book.").Get(), a.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, helper->SyncTranslateForWord(Bstr(u"I have a book.").Get(), b.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(a.Empty());
    EXPECT_EQ(a.View(), b.View());
}
TEST_F(EngineProcessTest, LookupThroughTheEnginesDictionaryBrowsingAndTheRegisteredPairPreferenceObject) {
    // Registered before the pair is set, because a look-up needs the pair's preference object and
    // fails without it.
    ASSERT_EQ(0, RunProgram(BuiltFile("PiloEJTransPref"), "/RegServer"));
    ASSERT_EQ(S_OK, helper->SetEnginePair(Bstr(u"English to Japanese").Get()));
    LONG available = 0;
    ASSERT_EQ(S_OK, helper->IsLookupAvailable(&available));
    EXPECT_EQ(1, available);

    Bstr xml;
    ASSERT_EQ(S_OK, helper->LookupXML(Bstr(u"book").Get(), Bstr(u"SourceText").Get(), Bstr(u"ExactMatch").Get(),
                                      Bstr(u"AnyPOS").Get(), xml.ReleaseAndGetAddressOf()));
    xml::XmlDocument document;
    ASSERT_TRUE(document.LoadXML(xml.View())) << ToNarrow(xml.View(), CP_UTF8);
    const xml::XmlNode root = document.DocumentElement();
    EXPECT_EQ(u"TransDictResults", root.NodeName());
    const std::u16string text = xml.Str();
    EXPECT_NE(std::u16string::npos, text.find(u"<Source>book</Source>"));
    EXPECT_NE(std::u16string::npos, text.find(u"<DictType>system</DictType>"));
    EXPECT_NE(std::u16string::npos, text.find(u"<DictName>EtoJシステム辞書</DictName>"));

    // A word in no dictionary is a success with an empty string, neither S_FALSE nor a document
    // without entries.
    ASSERT_EQ(S_OK, helper->LookupXML(Bstr(u"qqxqzzq").Get(), Bstr(u"SourceText").Get(), Bstr(u"ExactMatch").Get(),
                                      Bstr(u"AnyPOS").Get(), xml.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", xml.View());
}

TEST_F(EngineProcessTest, TheRegisteredHelperLibraryFindsTheEngineThroughTheLocator) {
    // The library's own copy of the helper resolves pairs the real way.
    ComPtr<ITranslationEngine3> engine;
    // The engine is made here just to obtain its description, which the locator double then hands
    // out under the engine's name.
    ASSERT_EQ(S_OK, CreateInstance(u"PiloEngine.TranslationEngine", CLSCTX_LOCAL_SERVER, &engine));
    ComPtr<IDispatch> description;
    ASSERT_EQ(S_OK, engine->get_TranslationEngineSpecification(description.ReleaseAndGetAddressOf()));
    ComPtr<LocatorDouble> locator = MakeComObject<LocatorDouble>();
    // First the pair leads to engine names, then a name leads to a description, so both tables
    // have to be filled for the look-up to end at the engine.
    locator->enginesOfPair[u"English to Japanese"] = {u"Tenzo E to J Translation Engine"};
    LocatorRegistration registered(locator);
    locator->byName[u"Tenzo E to J Translation Engine"] = description;

    ASSERT_EQ(S_OK, RegisterHelperServer(ToWide(BuiltFile("libTenzoHelper.so"), CP_ACP)));
    // The script's keys: both ProgIDs, the class and the component entry.
    for (const char* path : {"TenzoHelper.XlateHelper.3\\CLSID", "TenzoHelper.XlateHelper\\CurVer",
                             "CLSID\\{BC56A7A0-2283-4791-A610-349CD23546F4}\\InprocServer32",
                             "CLSID\\{BC56A7A0-2283-4791-A610-349CD23546F4}\\Programmable"}) {
        // The key starts as null for each path, so the close below is skipped where the opening
        // failed.
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key)) << path;
        if (key) RegCloseKey(key);
    }
    HKEY component = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Tenzo\\Component\\TenzoHelper.XlateHelper",
                                           0, KEY_READ, &component));
    if (component) RegCloseKey(component);
    // Made through the ProgID and in-process, so this is the object from the registered library
    // and not the fixture's helper, whose resolver has been replaced.
    ComPtr<IXlateHelper4> loaded;
    ASSERT_EQ(S_OK, CreateInstance(u"TenzoHelper.XlateHelper", CLSCTX_INPROC_SERVER, &loaded));
    ASSERT_EQ(S_OK, loaded->SetEnginePair(Bstr(u"English to Japanese").Get()));
    Bstr translated;
    ASSERT_EQ(S_OK, loaded->SyncTranslate(Bstr(u"I have a book.").Get(), translated.ReleaseAndGetAddressOf()));
    EXPECT_FALSE(translated.Empty());
    Bstr name;
    ASSERT_EQ(S_OK, loaded->GetEngineName(Bstr(u"English to Japanese").Get(), name.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Tenzo E to J Translation Engine 5.0", name.View());
    // The locator double knows one pair only; the opposite direction has no engine.
    EXPECT_EQ(S_FALSE, loaded->SetEnginePair(Bstr(u"Japanese to English").Get()));
    // Released before the library is unregistered, so no object of it is in use by then.
    loaded.Reset();

    ASSERT_EQ(S_OK, UnregisterHelperServer(ToWide(BuiltFile("libTenzoHelper.so"), CP_ACP)));
    CLSID gone{};
    // With the keys gone the ProgID no longer leads to a class.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"TenzoHelper.XlateHelper", &gone));
}

}  // namespace
}  // namespace mv::helper
