// The important-words program itself: registration on a registry of its own,
// its two classes across processes, and its end at the last release.


#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/keywords.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/remote/remote.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::keywords {
namespace {

using namespace std::chrono_literals;
using mv::testing::ExportRegistry;
using mv::testing::HasSection;
using mv::testing::RegistrySections;
using mv::testing::RunProgram;

std::string Program() { return mv::testing::BuiltFile("PiloKeyWords"); }
bool Listening(const char* clsid) { return mv::testing::ClassOffered(clsid); }

constexpr char kEngine[] = "{AAF32632-5985-4A89-B4E8-C1FC6D182E50}";
constexpr char kVersion[] = "{BD4A618E-DF1C-4314-8DFE-571A8E4AB08B}";
const std::string kRoot = "[HKEY_CLASSES_ROOT\\";
const std::string kComponent = "[HKEY_LOCAL_MACHINE\\Software\\Merovance\\Tenzo\\Component\\PiloKeyWords.Version]";

// This test passes its own registry directory to every call, so its entries do not mix with the
// default registry that the fixture below registers in. It checks what registration writes, then
// what unregistration leaves.
TEST(KeyWordsRegistration, RegServerAppliesScripts100And103AndUnregServerRemovesThem) {
    const std::string registry = (mv::testing::ProcessTempDir() / "registry-own").string();
    std::filesystem::create_directories(registry);
    ASSERT_EQ(RunProgram({Program(), "/RegServer"}, registry), 0);
    const RegistrySections classes = ExportRegistry("HKCR", registry);
    // Both prefixes lack the closing bracket, so the checks can append "]" for the class key
    // itself or a subkey such as "\LocalServer32]".
    const std::string engine = kRoot + "CLSID\\" + kEngine, version = kRoot + "CLSID\\" + kVersion;
    const std::string appId = "\"AppID\"=\"{F77FDBA3-1FA4-4301-B3DA-D2CBD798F2CE}\"";
    EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\{F77FDBA3-1FA4-4301-B3DA-D2CBD798F2CE}]", "@=\"PiloKeyWords\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "AppID\\PiloKeyWords.EXE]", appId));
    EXPECT_TRUE(HasSection(classes, kRoot + "PiloKeyWords.Application\\CurVer]", "@=\"PiloKeyWords.Application.5\""));
    EXPECT_TRUE(HasSection(classes, engine + "]", "@=\"PiloKeyWords Class\""));
    EXPECT_TRUE(HasSection(classes, engine + "]", appId));
    EXPECT_TRUE(HasSection(classes, engine + "\\LocalServer32]", "@=\"" + Program() + "\""));
    // HasSection without a line asks for the section alone. The engine class must not have these
    // two subkeys, whereas the version class must have Programmable.
    EXPECT_FALSE(HasSection(classes, engine + "\\Programmable]"));
    EXPECT_FALSE(HasSection(classes, engine + "\\TypeLib]"));
    EXPECT_TRUE(HasSection(classes, kRoot + "PiloKeyWords.Version\\CurVer]", "@=\"PiloVIWVersion.Version.5\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "PiloKeyWords.Version.5\\CLSID]", std::string("@=\"") + kVersion + "\""));
    EXPECT_TRUE(HasSection(classes, version + "]", "@=\"PiloVIWVersion Class\""));
    EXPECT_TRUE(HasSection(classes, version + "\\Programmable]"));
    EXPECT_TRUE(HasSection(classes, version + "\\LocalServer32]", "@=\"" + Program() + "\""));
    EXPECT_TRUE(HasSection(classes, kRoot + "TypeLib\\{9C1358F3-66F1-11D2-913B-006008C242CD}\\5.0]"));
    EXPECT_TRUE(HasSection(ExportRegistry("HKLM", registry), kComponent));

    ASSERT_EQ(RunProgram({Program(), "-UnregServer"}, registry), 0);
    const RegistrySections after = ExportRegistry("HKCR", registry);
    // Only section names are searched. The program name and the first group of each class
    // identifier also match their subkeys, so a single leftover subkey fails the test and is
    // printed.
    for (const auto& [section, lines] : after) {
        EXPECT_EQ(section.find("PiloKeyWords"), std::string::npos) << section;
        EXPECT_EQ(section.find("AAF32632"), std::string::npos) << section;
        EXPECT_EQ(section.find("BD4A618E"), std::string::npos) << section;
    }
    // Unregistering is not a full undo: the type library section stays, while the component key
    // under HKEY_LOCAL_MACHINE has to be gone.
    EXPECT_TRUE(HasSection(after, kRoot + "TypeLib\\{9C1358F3-66F1-11D2-913B-006008C242CD}\\5.0]"));
    EXPECT_FALSE(HasSection(ExportRegistry("HKLM", registry), kComponent));
}

class KeyWordsServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RunProgram({Program(), "/RegServer"}), 0);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // KeyWordsObject in the look-up test makes no such call and gets the server loaded into
        // its own process. Here the server has to run as a program of its own, or its end at the
        // last release could not be observed.
        com::SetLocalServersRunApart(true);
    }
    void TearDown() override { CoUninitialize(); }

    // ASSERT macros need a function that returns void, so failures are only recorded here. The
    // pointer may come back empty, and callers have to test it before use.
    template <class Interface>
    static ComPtr<Interface> Create(const char16_t* progId, REFIID iid) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        ComPtr<Interface> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, iid, object.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return object;
    }
};

TEST_F(KeyWordsServer, BothClassesAnswerAcrossProcessesAndTheProgramEndsAtTheLastRelease) {
    ComPtr<IPiloVersion> version = Create<IPiloVersion>(u"PiloKeyWords.Version", IID_IPiloVersion);
    ASSERT_TRUE(version);
    BSTR title = nullptr, path = nullptr, number = nullptr;
    ASSERT_EQ(version->GetVersion(&title, &path, &number), S_OK);
    const Bstr t = Bstr::Attach(title), p = Bstr::Attach(path), v = Bstr::Attach(number);
    const std::string program = Program();
    // The path is widened byte by byte, which gives the right text for ASCII paths.
    EXPECT_EQ(p.View(), std::u16string(program.begin(), program.end()));
    EXPECT_EQ(t.View(), u"重要語検索エンジン");
    EXPECT_EQ(v.View(), u"5, 0, 6, 1605");

    ComPtr<IPiloKeyWords> engine = Create<IPiloKeyWords>(u"PiloKeyWords.Application", IID_IPiloKeyWords);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->StartVIWEngine(nullptr), S_OK);
    // The upper-case query finds the index word "due date", so the match ignores case and takes
    // the query as a prefix.
    const Bstr query(u"DUE");
    ASSERT_EQ(engine->FindFirst(query.Get()), S_OK);
    INT no = 0, pos = 0, rank = 0;
    BSTR index = nullptr, eng = nullptr, jpn = nullptr, engSentence = nullptr, jpnSentence = nullptr;
    ASSERT_EQ(engine->FindNext(&no, &index, &eng, &pos, &jpn, &engSentence, &jpnSentence, &rank), S_OK);
    // The index and Japanese words are freed by these temporaries at the end of each statement;
    // the other three strings are freed by hand below.
    EXPECT_EQ(Bstr::Attach(index).View(), u"due date");
    EXPECT_EQ(Bstr::Attach(jpn).View(), u"締め切り");
    for (BSTR b : {eng, engSentence, jpnSentence}) SysFreeString(b);
    EXPECT_EQ(no, 6);

    EXPECT_TRUE(Listening(kEngine));
    version.Reset();
    EXPECT_TRUE(Listening(kEngine));  // one object is left
    engine.Reset();
    // The last release ends the program at once.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // The server ends in another process, so its end is awaited by polling every 5 ms. The loop
    // stops as soon as neither class is offered; after 2 s it gives up, and the two checks below
    // tell which class is still there.
    while ((Listening(kEngine) || Listening(kVersion)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(Listening(kEngine));
    EXPECT_FALSE(Listening(kVersion));
}

}  // namespace
}  // namespace mv::keywords
