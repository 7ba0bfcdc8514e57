// The engine object in the test's own process: its answers, the process's
// shared store, saving, refusals and searches on its worker.
#include "examples/engine/exm_engine.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "examples/engine/example_files.h"
#include "examples/engine/example_lines.h"
#include "examples/engine/exm_codes.h"
#include "examples/engine/process_store.h"
#include "examples/engine/tests/recording_callback.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/registry.h"
#include "testsupport/cp932_text.h"
#include "examples/engine/tests/registry_text.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using mv::examples::testing::SetText;

using mv::examples::testing::RecordingCallback;
using mv::testing::ReadFile;
using mv::testing::Sjis;
using mv::testing::TempDir;
using mv::testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The temporary lives until the end of the full expression, so B(...).Get() may be passed straight
// to a call but must not be stored.
Bstr B(std::string_view utf8) { return Bstr(utf8); }

// Converts to UTF-8 so that the names compare directly with the literals in the tests.
std::vector<std::string> Texts(const VARIANT& v) {
    std::vector<std::string> texts;
    for (const std::u16string& t : SafeArrayToStringVector(v)) texts.push_back(ToNarrow(t, CP_UTF8));
    return texts;
}

std::vector<LONG> Numbers(const VARIANT& v) {
    std::vector<LONG> numbers;
    // An array of any other type reads as empty, so a wrong type shows up as missing numbers.
    if (v.vt != (VT_ARRAY | VT_I4)) return numbers;
    // These starting bounds describe an empty array; should the bounds not be filled in, the loop
    // does not run.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(v.parray, 1, &low);
    SafeArrayGetUBound(v.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        LONG n = 0;
        SafeArrayGetElement(v.parray, &i, &n);
        numbers.push_back(n);
    }
    return numbers;
}

// Uses the stored length and not a terminating null, and takes a null string as empty.
std::string Text(BSTR b) { return b ? ToNarrow(std::u16string_view(b, SysStringLen(b)), CP_UTF8) : std::string(); }

// The system file: two examples, one filed in the user's tab too.
constexpr char kSystem[] =
    "事例文\tSystem\tS1\tMeeting\t会議\tWe MEET at noon.\t正午に会います。\n"
    "事例文\tSystem\tS2\tmeet again\t再会\tSee you.\tまたね。\n"
    "カテゴリー\t場面別\t会議\t予定\tMeeting\t会議\tS1\n"
    "カテゴリー\t表現別\t挨拶\t再会\tmeet again\t再会\tS2\n"
    "カテゴリー\tユーザ\t私の\t例\tmeet again\t再会\tS2\n";

// Gives each test a COM apartment, a temporary installation and helpers that hide the string
// handling of the interface. The helpers are static and take the engine as an argument, because
// several tests work with two objects at once. The store behind the objects belongs to the
// process, so every test must let all its objects go for the next to start from nothing.
class EngineObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        Arrange();
    }
    void TearDown() override { CoUninitialize(); }

    // The installation values, the user's data folder and the system file.
    void Arrange() {
        SetText(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot", root_.path().string() + "/");
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Data");
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "UserDictName", "user.txt");
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "UserMemoName", "memo.txt");
        SetText(HKEY_LOCAL_MACHINE, kExampleBrowserKey, "SysDictName", "system.txt");
        // The program folder is where the system file is looked for; here it is a folder in the
        // temporary root, not that of the test program.
        EWExmEngine::SetProgramFolder((root_ / "prog").string() + "/");
        WriteSystem(kSystem);
    }

    void WriteSystem(const std::string& utf8) { WriteFile(root_ / "prog" / "system.txt", ToDiskText(Sjis(utf8))); }
    std::filesystem::path DataFolder() const { return root_ / "Data" / "PiloExampleBrowser"; }

    // Asks the class factory directly, so neither registration nor a second process is involved.
    static ComPtr<IEWExmEngine> NewEngine() {
        ComPtr<IEWExmEngine> engine;
        EXPECT_EQ(MakeExmEngineClassFactory()->CreateInstance(nullptr, IID_IEWExmEngine,
                                                              engine.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return engine;
    }
    static LONG Init(IEWExmEngine* engine, LONG product = 0) {
        LONG code = -1;
        const HRESULT hr = engine->InitializeEngine(product, &code);
        // Holds for every initialisation in these tests: S_OK goes with code 0 and S_FALSE with
        // any other. A failure is thus still a successful call in COM terms, and the code has to
        // be looked at.
        EXPECT_EQ(hr, code == 0 ? S_OK : S_FALSE);
        return code;
    }
    // Only the code is handed back; each test decides whether a failure to save is what it wants.
    static LONG Terminate(IEWExmEngine* engine) {
        LONG code = -1;
        engine->TerminateEngine(&code);
        return code;
    }
    // Returns the code and hands the new ID back through the reference, which becomes empty when
    // nothing was made. The defaults let a test name only the fields it cares about.
    static LONG Create(IEWExmEngine* engine, std::string& id, std::string_view tab, std::string_view main,
                       std::string_view sub, std::string_view titleJ, std::string_view titleE = "T",
                       std::string_view textJ = "本文", std::string_view textE = "Text", std::string_view memo = "") {
        BSTR made = nullptr;
        LONG code = -1;
        engine->CreateExmData(&made, B(tab).Get(), B(main).Get(), B(sub).Get(), B(titleJ).Get(), B(titleE).Get(),
                              B(textJ).Get(), B(textE).Get(), B(memo).Get(), &code);
        id = Text(made);
        SysFreeString(made);
        return code;
    }
    // The code and the data type start at -1 so that an answer that was never written stands out.
    struct Example {
        LONG code = -1;
        std::string titleJ, titleE, textJ, textE, memo;
        LONG dataType = -1;
    };
    static Example Get(IEWExmEngine* engine, std::string_view id) {
        Example e;
        BSTR tj = nullptr, te = nullptr, xj = nullptr, xe = nullptr, memo = nullptr;
        engine->GetExmData(B(id).Get(), &tj, &te, &xj, &xe, &memo, &e.dataType, &e.code);
        // The texts are copied before the strings are freed in the next statement. Those left null
        // by a failed call read as empty, and freeing null does nothing.
        e.titleJ = Text(tj), e.titleE = Text(te), e.textJ = Text(xj), e.textE = Text(xe), e.memo = Text(memo);
        for (BSTR b : {tj, te, xj, xe, memo}) SysFreeString(b);
        return e;
    }
    static std::vector<std::string> SubCategories(IEWExmEngine* engine, std::string_view tab, std::string_view main) {
        Variant names, types;
        LONG code = -1;
        engine->GetAllCategories(B(tab).Get(), B(main).Get(), &names, &types, &code);
        EXPECT_EQ(code, 0);
        return Texts(names);
    }
    const std::filesystem::path& Root() const { return root_.path(); }

    static LONG Search(IEWExmEngine* engine, IDispatch* callback, LONG type, std::string_view query,
                       std::string_view tab = "") {
        // The answer says only whether the search was started. Hits and the end arrive through the
        // callback.
        LONG code = -1;
        engine->StartSearch(callback, type, B(query).Get(), B(tab).Get(), &code);
        return code;
    }
    // A search once the previous one has let go of its job (just after its Done).
    static LONG SearchWhenIdle(IEWExmEngine* engine, IDispatch* callback, LONG type, std::string_view query,
                               std::string_view tab = "") {
        // Starts with the busy code so that the loop makes a first attempt. A thousand attempts
        // five milliseconds apart allow about five seconds; any other answer, good or bad, ends
        // the loop at once.
        LONG code = kEWExm2ndSearchProcError;
        for (int i = 0; i < 1000 && code == kEWExm2ndSearchProcError; ++i) {
            code = Search(engine, callback, type, query, tab);
            if (code == kEWExm2ndSearchProcError) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return code;
    }

    TempDir root_;
};

TEST_F(EngineObject, ErrorMessagesOfTheTableAndNoneOutsideIt) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    // The ends of the table and one step beyond each: codes without a message give an empty text,
    // and the call still answers S_OK.
    const struct {
        LONG code;
        std::string message;
    } rows[] = {{0, ""}, {3, "TMAエンジンが初期化されていません。"}, {20, "カテゴリの削除に失敗しました。"},
                {21, ""}, {-1, ""}};
    for (const auto& row : rows) {
        BSTR message = nullptr;
        EXPECT_EQ(engine->GetErrorMessage(0, row.code, &message), S_OK);
        EXPECT_EQ(Text(message), row.message) << row.code;
        SysFreeString(message);
    }
}

TEST_F(EngineObject, EveryDataMethodAnswersNotInitialisedUntilInitialised) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    // Terminating an object that was never initialised is no error.
    EXPECT_EQ(Terminate(engine.Get()), 0);
    // Product 1 is refused and leaves the object uninitialised, so the calls below also show that
    // a failed attempt opens nothing.
    EXPECT_EQ(Init(engine.Get(), 1), kEWExmNonSupportProduct);
    ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
    Variant a, b, c, d;
    BSTR s1 = nullptr, s2 = nullptr, s3 = nullptr, s4 = nullptr, s5 = nullptr;
    LONG type = 0;
    const Bstr x = B("x");
    // Each entry wraps one method so that the same two checks can be applied to them all. A new
    // method that needs the store should get an entry here.
    const std::vector<std::pair<const char*, std::function<HRESULT(LONG*)>>> calls = {
        {"GetAllTabs", [&](LONG* e) { return engine->GetAllTabs(&a, &b, e); }},
        {"GetAllCategories", [&](LONG* e) { return engine->GetAllCategories(x.Get(), x.Get(), &a, &b, e); }},
        {"GetAllExmData", [&](LONG* e) { return engine->GetAllExmData(x.Get(), x.Get(), x.Get(), &a, &b, &c, &d, e); }},
        {"GetExmData", [&](LONG* e) { return engine->GetExmData(x.Get(), &s1, &s2, &s3, &s4, &s5, &type, e); }},
        {"GetExmTree", [&](LONG* e) { return engine->GetExmTree(x.Get(), &a, &b, &c, e); }},
        {"CreateExmData",
         [&](LONG* e) {
             return engine->CreateExmData(&s1, x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), e);
         }},
        {"UpdateExmData",
         [&](LONG* e) {
             return engine->UpdateExmData(x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(), x.Get(),
                                          x.Get(), &s1, e);
         }},
        {"RemoveExmData", [&](LONG* e) { return engine->RemoveExmData(x.Get(), e); }},
        {"StartSearch", [&](LONG* e) { return engine->StartSearch(callback.Get(), 7, x.Get(), x.Get(), e); }},
        {"CreateCategory", [&](LONG* e) { return engine->CreateCategory(x.Get(), x.Get(), x.Get(), e); }},
        {"RemoveCategory", [&](LONG* e) { return engine->RemoveCategory(x.Get(), x.Get(), x.Get(), e); }},
    };
    for (const auto& [name, call] : calls) {
        // Set afresh for each call, so that the code of the previous one cannot satisfy the check.
        LONG code = -1;
        EXPECT_EQ(call(&code), S_FALSE) << name;
        EXPECT_EQ(code, kEWExmNotInitialized) << name;
    }
    // The refused StartSearch did not even announce a count.
    EXPECT_TRUE(callback->Calls().empty());
    LONG code = -1;
    // Stopping is the exception among the methods: without a store or a search there is nothing to
    // stop, and the answer is 0.
    EXPECT_EQ(engine->StopSearch(&code), S_OK);
    EXPECT_EQ(code, 0);
    // The earlier refusals have not spoiled the object.
    EXPECT_EQ(Init(engine.Get()), 0);
    EXPECT_EQ(engine->GetAllTabs(&a, &b, &code), S_OK);
    EXPECT_EQ(code, 0);
}

TEST_F(EngineObject, FilesThatCannotBeLocatedOrLoaded) {
    // Each row breaks one thing in an otherwise complete installation. A name or file that cannot
    // be found gives one code, a file that exists but cannot be read gives another.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& prog)> arrange;
        LONG expected;
    } rows[] = {
        {"no SysDictName", [](const std::filesystem::path&) {
             HKEY key = nullptr;
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExampleBrowserKey, 0, KEY_ALL_ACCESS, &key);
             RegDeleteValueA(key, "SysDictName");
             RegCloseKey(key);
         }, kEWExmDictionaryNotFound},
        {"no system file", [](const std::filesystem::path& prog) { std::filesystem::remove(prog / "system.txt"); },
         kEWExmDictionaryNotFound},
        {"a folder", [](const std::filesystem::path& prog) {
             // A folder under the right name does not count as the file.
             std::filesystem::remove(prog / "system.txt");
             std::filesystem::create_directories(prog / "system.txt");
         }, kEWExmDictionaryNotFound},
        {"a socket, which exists but cannot be read", [](const std::filesystem::path& prog) {
             const std::string path = (prog / "system.txt").string();
             std::filesystem::remove(path);
             // Binding leaves a socket entry in the folder that remains after the descriptor is
             // closed. Opening it as a file fails even for root, which taking away read permission
             // would not ensure.
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The path must be shorter than the field so that the zero-filled rest ends the
             // string.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::copy(path.begin(), path.end(), address.sun_path);
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }, kEWExmInitEngineError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Restores what the previous row broke: the deleted registry value and the system file.
        Arrange();
        row.arrange(root_ / "prog");
        ComPtr<IEWExmEngine> engine = NewEngine();
        EXPECT_EQ(Init(engine.Get()), row.expected);
        LONG code = -1;
        // A failed initialisation must leave the object as if it had never been tried.
        Variant a, b;
        engine->GetAllTabs(&a, &b, &code);
        EXPECT_EQ(code, kEWExmNotInitialized);
        // Clears away the folder or socket standing in place of the system file, so the next
        // Arrange can write a real one.
        std::filesystem::remove_all(root_ / "prog");
    }
}

TEST_F(EngineObject, ASecondInitialiseLoadsNothing) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    // The file is replaced while the store is open. If the second call read it again, S1 would be
    // gone and OTHER would be found.
    WriteSystem("事例文\tSystem\tOTHER\tx\tx\tx\tx\n");
    EXPECT_EQ(Init(engine.Get()), 0);
    EXPECT_EQ(Get(engine.Get(), "S1").code, 0);
    EXPECT_EQ(Get(engine.Get(), "OTHER").code, kEWExmDataNotFound);
    // The repeated call must not count the object twice, or the store would stay open after it had
    // been terminated once.
    EXPECT_EQ(ProcessStore::Instance().Attached(), 1);
}

TEST_F(EngineObject, TabsCategoriesExamplesAndTree) {
    // The added row has an empty sub-category, which files S1 directly under the main category 語.
    WriteSystem(std::string(kSystem) + "カテゴリー\t重要語\t語\t\tW\tW\tS1\n");
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    LONG code = -1;
    Variant tabs, types;
    EXPECT_EQ(engine->GetAllTabs(&tabs, &types, &code), S_OK);
    EXPECT_THAT(Texts(tabs), ElementsAre("ひな形", "場面別", "表現別", "メール", "重要語", "ユーザ"));
    // Only 重要語, the fifth tab, is answered with 1.
    EXPECT_THAT(Numbers(types), ElementsAre(0, 0, 0, 0, 1, 0));

    std::string id;
    // Puts a user example into a main category that so far held only a system one, in a new
    // sub-category.
    ASSERT_EQ(Create(engine.Get(), id, "場面別", "会議", "私", "私の会議"), 0);
    // With an empty sub-category the call keeps the main category through a placeholder example.
    ASSERT_EQ(engine->CreateCategory(B("ユーザ").Get(), B("空").Get(), B("").Get(), &code), S_OK);
    Variant names, catTypes;
    engine->GetAllCategories(B("場面別").Get(), B("").Get(), &names, &catTypes, &code);
    EXPECT_THAT(Texts(names), ElementsAre("会議"));
    EXPECT_THAT(Numbers(catTypes), ElementsAre(0));  // 予定 holds a system example
    engine->GetAllCategories(B("場面別").Get(), B("会議").Get(), &names, &catTypes, &code);
    EXPECT_THAT(Texts(names), ElementsAre("予定", "私"));
    // The number is 1 where a category holds the user's examples only: 予定 has S1, while 私 has just
    // the new one.
    EXPECT_THAT(Numbers(catTypes), ElementsAre(0, 1));
    // An unknown tab name is the user's tab; the placeholder's " " is no sub-category.
    engine->GetAllCategories(B("どこか").Get(), B("").Get(), &names, &catTypes, &code);
    EXPECT_THAT(Texts(names), ElementsAre("私の", "空"));
    // In the user's tab 私の answers 1 although the example filed in it, S2, is a system one.
    EXPECT_THAT(Numbers(catTypes), ElementsAre(1, 1));
    EXPECT_THAT(SubCategories(engine.Get(), "ユーザ", "空"), IsEmpty());
    // Examples filed directly under a main category.
    engine->GetAllCategories(B("重要語").Get(), B("語").Get(), &names, &catTypes, &code);
    // The empty sub-category is not listed as a name; its example is reached by asking for the
    // empty name, as done below.
    EXPECT_THAT(Texts(names), IsEmpty());

    Variant ids, titleJs, titleEs, dataTypes;
    engine->GetAllExmData(B("場面別").Get(), B("会議").Get(), B("私").Get(), &ids, &titleJs, &titleEs, &dataTypes, &code);
    // The four arrays run in parallel, so the same index gives the ID, titles and type of one
    // example.
    EXPECT_THAT(Texts(ids), ElementsAre(id));
    EXPECT_THAT(Texts(titleJs), ElementsAre("私の会議"));
    EXPECT_THAT(Numbers(dataTypes), ElementsAre(1));
    engine->GetAllExmData(B("重要語").Get(), B("語").Get(), B("").Get(), &ids, &titleJs, &titleEs, &dataTypes, &code);
    EXPECT_THAT(Texts(ids), ElementsAre("S1"));
    engine->GetAllExmData(B("ユーザ").Get(), B("空").Get(), B(" ").Get(), &ids, &titleJs, &titleEs, &dataTypes, &code);
    EXPECT_THAT(Texts(ids), IsEmpty());  // the placeholder is left out

    Variant treeTabs, mains, subs;
    EXPECT_EQ(engine->GetExmTree(B("S2").Get(), &treeTabs, &mains, &subs, &code), S_OK);
    // One entry for each filing row, in the order of the rows: the first is 表現別, 挨拶, 再会 and the
    // second ユーザ, 私の, 例.
    EXPECT_THAT(Texts(treeTabs), ElementsAre("表現別", "ユーザ"));
    EXPECT_THAT(Texts(mains), ElementsAre("挨拶", "私の"));
    EXPECT_THAT(Texts(subs), ElementsAre("再会", "例"));
    // An unknown ID is no error here and gives empty arrays, unlike GetExmData, which answers that
    // the data was not found.
    EXPECT_EQ(engine->GetExmTree(B("none").Get(), &treeTabs, &mains, &subs, &code), S_OK);
    EXPECT_THAT(Texts(treeTabs), IsEmpty());

    const Example s1 = Get(engine.Get(), "S1");
    EXPECT_EQ(s1.code, 0);
    EXPECT_EQ(s1.textJ, "正午に会います。");
    EXPECT_EQ(s1.dataType, 0);
}

TEST_F(EngineObject, UpdatesRemovalsAndCategories) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    std::string id;
    // 私の with 例 already exists from the system file, so the new example joins S2 there.
    ASSERT_EQ(Create(engine.Get(), id, "ユーザ", "私の", "例", "最初", "First", "本文", "Text", "メモ"), 0);
    EXPECT_THAT(id, ::testing::StartsWith("#User-"));
    EXPECT_EQ(Get(engine.Get(), id).memo, "メモ");

    // A user example moves to a new ID.
    BSTR newId = nullptr;
    LONG code = -1;
    EXPECT_EQ(engine->UpdateExmData(B(id).Get(), B("ユーザ").Get(), B("私の").Get(), B("例").Get(), B("次").Get(),
                                    B("Next").Get(), B("本文2").Get(), B("Text2").Get(), B("").Get(), &newId, &code),
              S_OK);
    const std::string moved = Text(newId);
    SysFreeString(newId);
    // Callers must go on with the returned ID, since the one they passed in no longer finds
    // anything.
    EXPECT_NE(moved, id);
    EXPECT_EQ(Get(engine.Get(), id).code, kEWExmDataNotFound);
    EXPECT_EQ(Get(engine.Get(), moved).titleJ, "次");

    // Of a system example only the memo changes, and the ID stays.
    newId = nullptr;
    // The tab, categories, titles and texts passed here all differ from those of S1, so any of
    // them taken over would show in the checks below.
    EXPECT_EQ(engine->UpdateExmData(B("S1").Get(), B("ユーザ").Get(), B("x").Get(), B("y").Get(), B("変").Get(),
                                    B("Changed").Get(), B("変").Get(), B("Changed").Get(), B("覚え").Get(), &newId,
                                    &code),
              S_OK);
    EXPECT_EQ(Text(newId), "S1");
    SysFreeString(newId);
    const Example s1 = Get(engine.Get(), "S1");
    EXPECT_EQ(s1.titleJ, "会議");
    EXPECT_EQ(s1.memo, "覚え");
    // No filing was made under the category passed in either.
    EXPECT_EQ(SubCategories(engine.Get(), "ユーザ", "x"), std::vector<std::string>{});

    // Removing a system example answers 0 and keeps it; an unknown ID answers 9.
    EXPECT_EQ(engine->RemoveExmData(B("S1").Get(), &code), S_OK);
    EXPECT_EQ(Get(engine.Get(), "S1").code, 0);
    EXPECT_EQ(engine->RemoveExmData(B("nothing").Get(), &code), S_FALSE);
    EXPECT_EQ(code, kEWExmDataNotFound);
    // The example is removed by its second ID; the first was given up by the update.
    EXPECT_EQ(engine->RemoveExmData(B(moved).Get(), &code), S_OK);
    EXPECT_EQ(Get(engine.Get(), moved).code, kEWExmDataNotFound);

    // An existing (tab, main) with an empty sub-category adds nothing.
    EXPECT_EQ(engine->CreateCategory(B("ユーザ").Get(), B("私の").Get(), B("").Get(), &code), S_OK);
    EXPECT_THAT(SubCategories(engine.Get(), "ユーザ", "私の"), ElementsAre("例"));
    // A new sub-category under an existing main one is added, although it holds no example of its
    // own yet.
    EXPECT_EQ(engine->CreateCategory(B("ユーザ").Get(), B("私の").Get(), B("新").Get(), &code), S_OK);
    EXPECT_THAT(SubCategories(engine.Get(), "ユーザ", "私の"), ElementsAre("例", "新"));
    // Naming the sub-category limits the removal to it, so 例 and its example stay.
    EXPECT_EQ(engine->RemoveCategory(B("ユーザ").Get(), B("私の").Get(), B("新").Get(), &code), S_OK);
    EXPECT_THAT(SubCategories(engine.Get(), "ユーザ", "私の"), ElementsAre("例"));
    // Removing a whole category takes its system example with it.
    EXPECT_EQ(engine->RemoveCategory(B("場面別").Get(), B("会議").Get(), B("").Get(), &code), S_OK);
    // RemoveExmData refused to take this example away, but removing its category does.
    EXPECT_EQ(Get(engine.Get(), "S1").code, kEWExmDataNotFound);
}

TEST_F(EngineObject, TerminateSavesTheUsersPartOnly) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    LONG code = -1;
    // Nothing is ever filed in this category, so only a placeholder can carry it into the file.
    ASSERT_EQ(engine->CreateCategory(B("ユーザ").Get(), B("空").Get(), B("").Get(), &code), S_OK);
    BSTR same = nullptr;
    // Of these arguments only the memo has an effect, because S1 is a system example.
    ASSERT_EQ(engine->UpdateExmData(B("S1").Get(), B("").Get(), B("").Get(), B("").Get(), B("").Get(), B("").Get(),
                                    B("").Get(), B("").Get(), B("覚え書き きょう").Get(), &same, &code),
              S_OK);
    SysFreeString(same);
    ASSERT_EQ(Terminate(engine.Get()), 0);
    std::vector<std::string> lines;
    // Brought back to LF and UTF-8, so that the lines can be split at one character and compared
    // with literals.
    std::string text = mv::testing::Utf8(FromDiskText(ReadFile(DataFolder() / "user.txt")));
    // Collects only lines that end in LF; text after the last one would not be counted.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // The placeholder keeps the empty category; the user's row of a system
    // example is saved, the system example and its 場面別 row are not.
    const std::string id = lines[0].substr(std::min(lines[0].find("#User-"), lines[0].size()), 18);
    EXPECT_THAT(id, ::testing::MatchesRegex("#User-[0-9a-f]{12}"));
    EXPECT_EQ(lines[0], "事例文\tUser\t" + id + "\t \t \t \t ");
    EXPECT_EQ(lines[1], "カテゴリー\tユーザ\t私の\t例\tmeet again\t再会\tS2");
    // The rows keep their order in the store: the one loaded from the system file comes before the
    // one made in this test. Single spaces stand for the sub-category and titles.
    EXPECT_EQ(lines[2], "カテゴリー\tユーザ\t空\t \t \t \t" + id);
    // The memo of a system example goes to the memo file.
    EXPECT_EQ(mv::testing::Utf8(ReadFile(DataFolder() / "memo.txt")), "S1\t覚え書き きょう\r\n");
}

TEST_F(EngineObject, TextsThatWouldNotReadBackAreRefused) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    // Each row spoils a single field. A line separator in a name or title would split the line,
    // since those fields have no escape. In texts and memos a real TAB or line end is escaped, but
    // the literal marker is refused because reading would turn it into the character it stands
    // for.
    const struct {
        const char* name;
        std::string main, sub, titleJ, textE, memo;
    } rows[] = {
        {"TAB in a main category", "a\tb", "s", "t", "x", ""},
        {"LF in a sub-category", "m", "a\nb", "t", "x", ""},
        {"CR in a title", "m", "s", "a\rb", "x", ""},
        {"a literal <TAB> in a text", "m", "s", "t", "a<TAB>b", ""},
        {"a literal <CRLF> in a memo", "m", "s", "t", "x", "a<CRLF>b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string id;
        EXPECT_EQ(Create(engine.Get(), id, "ユーザ", row.main, row.sub, row.titleJ, "T", "本文", row.textE, row.memo),
                  kEWExmCreateEntryError);
        // A refused call hands out no ID that the client might go on using.
        EXPECT_EQ(id, "");
    }
    LONG code = -1;
    EXPECT_EQ(engine->CreateCategory(B("ユーザ").Get(), B("a\tb").Get(), B("").Get(), &code), S_FALSE);
    // The same fault gives the code that belongs to the operation, here the one for creating a
    // category.
    EXPECT_EQ(code, kEWExmCreateCategoryError);
    BSTR newId = nullptr;
    // For a system example the memo is the field that counts, hence the memo's own error code, and
    // the old memo stays.
    engine->UpdateExmData(B("S1").Get(), B("").Get(), B("").Get(), B("").Get(), B("").Get(), B("").Get(), B("").Get(),
                          B("").Get(), B("<TAB>").Get(), &newId, &code);
    EXPECT_EQ(code, kEWExmAddMemoError);
    EXPECT_EQ(Get(engine.Get(), "S1").memo, "");
    // The TAB inside a text is kept: it has its escape.
    std::string id;
    ASSERT_EQ(Create(engine.Get(), id, "ユーザ", "m", "s", "t", "T", "本文", "a\tb", "x y"), 0);
    // The category refused above has left nothing behind.
    EXPECT_THAT(SubCategories(engine.Get(), "ユーザ", "a\tb"), IsEmpty());
    // Terminating the only object closes the store, so the next initialisation really reads the
    // text back from the file.
    ASSERT_EQ(Terminate(engine.Get()), 0);
    ASSERT_EQ(Init(engine.Get()), 0);
    EXPECT_EQ(Get(engine.Get(), id).textE, "a\tb");
}

TEST_F(EngineObject, ObjectsShareOneStoreAndEachChangeIsInTheFileAtOnce) {
    // Both objects exist from the start, but only those that are initialised count as attached to
    // the store.
    ComPtr<IEWExmEngine> first = NewEngine(), second = NewEngine();
    ASSERT_EQ(Init(first.Get()), 0);
    std::string id;
    ASSERT_EQ(Create(first.Get(), id, "ユーザ", "私の", "例", "保存済み"), 0);
    // In the file when the call returns: a client that ends without a goodbye loses nothing.
    EXPECT_THAT(ReadFile(DataFolder() / "user.txt"), HasSubstr(id));
    // The second attaches to the open store and sees the example.
    ASSERT_EQ(Init(second.Get()), 0);
    EXPECT_EQ(Get(second.Get(), id).titleJ, "保存済み");
    EXPECT_EQ(ProcessStore::Instance().Attached(), 2);

    EXPECT_EQ(Terminate(first.Get()), 0);
    // The store is still open for the second object, yet the terminated one may no longer reach
    // it.
    EXPECT_EQ(Get(first.Get(), id).code, kEWExmNotInitialized);
    // The other goes on with the same store.
    EXPECT_EQ(Get(second.Get(), id).code, 0);
    std::string later;
    ASSERT_EQ(Create(second.Get(), later, "ユーザ", "私の", "例", "後"), 0);
    EXPECT_THAT(ReadFile(DataFolder() / "user.txt"), HasSubstr(later));
    LONG removed = -1;
    ASSERT_EQ(second->RemoveExmData(B(id).Get(), &removed), S_OK);
    // A removal is written at once too, not only an addition.
    EXPECT_THAT(ReadFile(DataFolder() / "user.txt"), ::testing::Not(HasSubstr(id)));

    // An object released without terminating keeps what it changed; the
    // last one to go closes the store.
    ASSERT_EQ(Init(first.Get()), 0);
    std::string kept;
    ASSERT_EQ(Create(first.Get(), kept, "ユーザ", "私の", "例", "残"), 0);
    first.Reset();
    // The release takes back only the object's own attachment. The example it made lives in the
    // shared store and was written when it was created.
    EXPECT_EQ(Get(second.Get(), kept).code, 0);
    EXPECT_EQ(ProcessStore::Instance().Attached(), 1);
    second.Reset();
    EXPECT_EQ(ProcessStore::Instance().Attached(), 0);
    EXPECT_THAT(ReadFile(DataFolder() / "user.txt"), HasSubstr(kept));
}

// Opening the files and saving them again, as every start of the editor
// does, leaves them as they were: nothing is copied twice.
TEST_F(EngineObject, ReopeningAndSavingNeverGrowsTheUserFile) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    std::string id;
    ASSERT_EQ(Create(engine.Get(), id, "ユーザ", "私の", "例", "一"), 0);
    ASSERT_EQ(Terminate(engine.Get()), 0);
    // The state after the first save is what each later start must reproduce byte for byte.
    const std::string saved = ReadFile(DataFolder() / "user.txt");
    for (int start = 0; start < 3; ++start) {
        // With no other object attached, each round closes the store and loads it again from the
        // files.
        ASSERT_EQ(Init(engine.Get()), 0);
        ASSERT_EQ(Terminate(engine.Get()), 0);
        EXPECT_EQ(ReadFile(DataFolder() / "user.txt"), saved) << start;
    }
    // A file that already holds copies loses them at the next save.
    WriteFile(DataFolder() / "user.txt", saved + saved);
    // The doubled file repeats both the example line and its filing row. Both repeats are dropped
    // on loading, so the save writes each once.
    ASSERT_EQ(Init(engine.Get()), 0);
    ASSERT_EQ(Terminate(engine.Get()), 0);
    EXPECT_EQ(ReadFile(DataFolder() / "user.txt"), saved);
}

TEST_F(EngineObject, AFailedSaveAnswersAnErrorAndLeavesTheFilesWhole) {
    ComPtr<IEWExmEngine> engine = NewEngine();
    ASSERT_EQ(Init(engine.Get()), 0);
    std::string id;
    ASSERT_EQ(Create(engine.Get(), id, "ユーザ", "私の", "例", "一", "T", "本文", "Text", "メモ"), 0);
    // Taken before the limit is set, with both files already holding data, so that a damaged or
    // emptied file would differ.
    const std::string user = ReadFile(DataFolder() / "user.txt"), memo = ReadFile(DataFolder() / "memo.txt");

    // Past the limit the default action of this signal would end the test program; ignored, it
    // lets the write fail with an error.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, because a lowered hard limit could not be raised again
    // without privileges. Sixteen bytes are fewer than a single user ID, so neither file can be
    // written in full.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string second;
    // The results are kept and checked later, so that the limit is lifted before the test can stop
    // at a failure.
    const LONG created = Create(engine.Get(), second, "ユーザ", "私の", "例", "二");
    const LONG terminated = Terminate(engine.Get());
    // The limit applies to the whole process and has to go before other files are written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(created, kEWExmCreateEntryError);
    EXPECT_EQ(terminated, kEWExmTermEngineError);
    EXPECT_EQ(ReadFile(DataFolder() / "user.txt"), user);
    EXPECT_EQ(ReadFile(DataFolder() / "memo.txt"), memo);
    // A save that fails at the end still lets the store go, so the object does not stay attached
    // to it.
    EXPECT_EQ(ProcessStore::Instance().Attached(), 0);
}

// Adds an initialised engine and a recording callback to the fixture.
class EngineSearch : public EngineObject {
protected:
    void SetUp() override {
        // The base comes first, since the engine needs the apartment and the files.
        EngineObject::SetUp();
        engine_ = NewEngine();
        ASSERT_EQ(Init(engine_.Get()), 0);
        callback_ = MakeComObject<RecordingCallback>();
    }
    void TearDown() override {
        // The engine goes before the callback because its release waits for a running search,
        // which still calls back. Both must be gone before the base closes the apartment.
        engine_.Reset();
        callback_.Reset();
        EngineObject::TearDown();
    }
    ComPtr<IEWExmEngine> engine_;
    ComPtr<RecordingCallback> callback_;
};

TEST_F(EngineSearch, SearchesReportThroughTheCallback) {
    // The count is passes times the two examples: four passes for type 3 give 8, one for type 7
    // gives 2. S1 appears twice for meet, by its text "We MEET" and its title "Meeting", while S2
    // has the word only in its title. With case kept, S2 alone matches. The filter on ユーザ finds
    // nothing because S2 is filed under 表現別 first, and only that row decides.
    const struct {
        const char* name;
        LONG type;
        std::string query, tab;
        std::vector<std::string> calls;
    } rows[] = {
        {"no field", 0, "meet", "", {"Pre 0", "Done 0"}},
        {"English words in both English fields, once per pass", 3, "meet", "",
         {"Pre 8", "N 0", "S1 会議 0", "S1 会議 0", "S2 再会 0", "Done 0"}},
        {"case kept with 65536", 65536 | 3, "meet", "", {"Pre 8", "N 0", "S2 再会 0", "Done 0"}},
        {"Japanese in one pass over every field", 7, "正午", "", {"Pre 2", "N 0", "S1 会議 0", "Done 0"}},
        {"the tab filter takes the first filing row", 7, "再会", "ユーザ", {"Pre 2", "N 0", "Done 0"}},
        {"the tab filter", 7, "再会", "表現別", {"Pre 2", "N 0", "S2 再会 0", "Done 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new callback for each row starts with an empty record.
        ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
        // The previous search reports Done shortly before it frees its place, so the next start
        // may be refused for a moment.
        ASSERT_EQ(SearchWhenIdle(engine_.Get(), callback.Get(), row.type, row.query, row.tab), 0);
        ASSERT_TRUE(callback->WaitUntilDone());
        EXPECT_EQ(callback->Calls(), row.calls);
    }
}

TEST_F(EngineSearch, CallbacksThatCannotBeUsedAreRefused) {
    // A null callback is refused when the search is started, not at its first call.
    EXPECT_EQ(Search(engine_.Get(), nullptr, 7, "x"), kEWExmInvalidCallback);
    // The engine itself is an IDispatch, but no search callback.
    EXPECT_EQ(Search(engine_.Get(), engine_.Get(), 7, "x"), kEWExmInvalidCallback);
}

TEST_F(EngineSearch, ASecondSearchIsRefusedWhileTheFirstRunsAndStopEndsIt) {
    // A held callback keeps the worker inside PreSearch, which makes the first search certain to
    // be running when the second is tried.
    callback_->Hold();
    ASSERT_EQ(Search(engine_.Get(), callback_.Get(), 7, "正午"), 0);
    // Without this wait the second search and the stop could come before the worker had made its
    // first call.
    ASSERT_TRUE(callback_->WaitUntilPreSearch());
    ComPtr<RecordingCallback> other = MakeComObject<RecordingCallback>();
    EXPECT_EQ(Search(engine_.Get(), other.Get(), 3, "meet"), kEWExm2ndSearchProcError);
    LONG code = -1;
    // The stop returns while the callback is still held, so it only asks the search to end and
    // does not wait for it.
    EXPECT_EQ(engine_->StopSearch(&code), S_OK);
    EXPECT_EQ(code, 0);
    callback_->Let();
    ASSERT_TRUE(callback_->WaitUntilDone());
    // The request is seen as soon as PreSearch returns, before any progress or hit, and Done
    // carries 1 for a cancelled search.
    EXPECT_THAT(callback_->Calls(), ElementsAre("Pre 2", "Done 1"));
    // The refused search never touched its callback.
    EXPECT_TRUE(other->Calls().empty());

    // Once the first has ended, a new search starts.
    ASSERT_EQ(SearchWhenIdle(engine_.Get(), other.Get(), 7, "正午"), 0);
    ASSERT_TRUE(other->WaitUntilDone());
    EXPECT_THAT(other->Hits(), ElementsAre("S1 会議 0"));
}

TEST_F(EngineSearch, ReleasingOrTerminatingDuringASearchEndsItWithDone) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "release" : "terminate");
        ComPtr<RecordingCallback> callback = MakeComObject<RecordingCallback>();
        callback->Hold();
        ASSERT_EQ(Search(engine_.Get(), callback.Get(), 7, "正午"), 0);
        ASSERT_TRUE(callback->WaitUntilPreSearch());
        // The callback has to be let go from another thread: this one is about to block until the
        // worker ends, and the worker cannot end while it is held. The pause gives this thread
        // time to enter the wait first.
        std::thread letGo([&callback] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            callback->Let();
        });
        // Both wait for the worker, which ends before they return.
        if (release) {
            engine_.Reset();
        } else {
            EXPECT_EQ(Terminate(engine_.Get()), 0);
            // The store is let go only after the worker has stopped reading it.
            EXPECT_EQ(ProcessStore::Instance().Attached(), 0);
        }
        // Asked without waiting, which shows that Done was reported before the release or the
        // terminate returned.
        EXPECT_TRUE(callback->IsDone());
        // Joined before the callback it refers to goes out of scope.
        letGo.join();
        EXPECT_THAT(callback->Calls(), ElementsAre("Pre 2", "Done 1"));
        // Gives the next round, and the teardown after the last, a working engine in either case.
        engine_ = NewEngine();
        ASSERT_EQ(Init(engine_.Get()), 0);
    }
}

TEST_F(EngineSearch, ASearchReadsWhileTheStoreChanges) {
    // Many examples, searched while another object adds and removes more.
    std::string big = kSystem;
    for (int i = 0; i < 2000; ++i)
        big += "事例文\tSystem\tB" + std::to_string(i) + "\tnoon " + std::to_string(i) + "\t正午\tat noon\t正午に\n";
    WriteSystem(big);
    // The fixture has already loaded the small file. Its engine is the only one attached, so
    // terminating it closes the store and the next call loads the large file; the writer must not
    // attach before that.
    ASSERT_EQ(Terminate(engine_.Get()), 0);
    ASSERT_EQ(Init(engine_.Get()), 0);
    ComPtr<IEWExmEngine> writer = NewEngine();
    ASSERT_EQ(Init(writer.Get()), 0);
    // Progress every hundred steps keeps the number of recorded calls small.
    callback_->SetInterval(100);
    // The query is in capitals and the texts in small letters, which match because the case flag
    // is not set.
    ASSERT_EQ(Search(engine_.Get(), callback_.Get(), 3, "NOON"), 0);
    // Stops as soon as the search has finished, since further changes would no longer overlap with
    // it.
    for (int i = 0; i < 200 && !callback_->IsDone(); ++i) {
        std::string id;
        // Each creation changes the shared tables and also writes the files while the search
        // reads.
        ASSERT_EQ(Create(writer.Get(), id, "ユーザ", "m", "s", "正午", "noon"), 0);
        LONG code = -1;
        // Removing every second new example makes the tables shrink as well as grow under the
        // search.
        if (i % 2) writer->RemoveExmData(B(id).Get(), &code);
    }
    ASSERT_TRUE(callback_->WaitUntilDone());
    // The changes must neither cancel the search nor leave it without an end.
    EXPECT_EQ(callback_->Calls().back(), "Done 0");
    // A lower bound, because how many of the added examples are seen depends on timing. The 2000
    // examples from the file are not touched by the writer, and each holds the word in its title
    // and its text.
    EXPECT_GE(callback_->Hits().size(), 2000u);
}

}  // namespace
}  // namespace mv::examples
