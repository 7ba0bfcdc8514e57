/*
 * Exercises the example store through real files in a temporary folder: which lines are loaded,
 * how rows file an example under a tab and categories, how removals affect both tables, and what
 * Save writes back. The fixture converts UTF-8 text to the disk form, opens the store on it and
 * leaves the test to look at the examples, the rows or the saved bytes. Small tests for tab names,
 * new user IDs and the characters that cannot stand in a line complete it.
 */
#include "examples/engine/example_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>

#include "examples/engine/user_ids.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

using mv::testing::ReadFile;
using mv::testing::Sjis;
using mv::testing::TempDir;
using mv::testing::Utf8;
using mv::testing::WriteFile;
using ::testing::ElementsAre;

// A data file as it lies on disk: UTF-8 fixture text in code page 932 with CR LF.
std::string Disk(const std::string& utf8) { return ToDiskText(Sjis(utf8)); }

class StoreFiles : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // The user and memo paths are passed even when their text is empty and no file is written, so
    // the store has to accept missing ones. A failed assertion in here leaves only this helper,
    // not the calling test.
    void Open(const std::string& system, const std::string& user = "", const std::string& memo = "") {
        WriteFile(dir_ / "sys.txt", Disk(system));
        if (!user.empty()) WriteFile(dir_ / "user.txt", Disk(user));
        if (!memo.empty()) WriteFile(dir_ / "memo.txt", Disk(memo));
        ASSERT_TRUE(store_.Open(Path("sys.txt"), Path("user.txt"), Path("memo.txt")));
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& e : store_.examples()) ids.push_back(e.id);
        return ids;
    }
    // Declared before the store so that the folder outlives it.
    TempDir dir_;
    ExampleStore store_;
};

TEST(ExampleTabs, NamesAndNumbersBothWays) {
    EXPECT_EQ(Utf8(TabNumberToName(1)), "ひな形");
    EXPECT_EQ(Utf8(TabNumberToName(6)), "ユーザ");
    EXPECT_EQ(TabNumberToName(0), "");
    EXPECT_EQ(TabNumberToName(7), "");
    EXPECT_EQ(FileTabNumber(Sjis("重要語")), 5);
    EXPECT_EQ(FileTabNumber(Sjis("その他")), 0);
    // The two lookups differ on an unknown name: FileTabNumber answers 0, for no tab, while
    // TabNameToNumber falls back to 6, the user's tab.
    EXPECT_EQ(TabNameToNumber(Sjis("その他")), 6);
    EXPECT_EQ(TabNameToNumber(""), 6);
    EXPECT_EQ(TabNameToNumber(Sjis("メール")), 4);
}

struct ReadCase {
    const char* name;
    const char* system;
    std::vector<std::string> ids;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadingLines : public StoreFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingLines, LoadsTheExamplesItShould) {
    Open(GetParam().system);
    EXPECT_EQ(Ids(), GetParam().ids);
}

// A line counts only if it ends in LF and has seven fields, which is why B is lost in the first
// case and A in the second. Quotes around the kind are ignored, and lines of another kind, or with
// the kind alone, are passed over without stopping the load.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingLines,
    ::testing::Values(
        ReadCase{"LastLineWithoutLf", "事例文\tSystem\tA\tt\tT\te\tj\n事例文\tSystem\tB\tt\tT\te\tj", {"A"}},
        ReadCase{"SixFieldsSkipped", "事例文\tSystem\tA\tt\tT\te\n事例文\tSystem\tB\tt\tT\te\tj\n", {"B"}},
        ReadCase{"QuotedKind", "\"事例文\"\tSystem\tA\tt\tT\te\tj\n", {"A"}},
        ReadCase{"OtherKindAndNoTab", "見出し\tSystem\tA\tt\tT\te\tj\n事例文\n事例文\tUser\tB\tt\tT\te\tj\n", {"B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFiles, SourceFieldGivesTheDataType) {
    Open("事例文\tSystem\tA\tt\tT\te\tj\n事例文\tUser\tB\tt\tT\te\tj\n事例文\tMine\tC\tt\tT\te\tj\n"
         "事例文\tsystem\tD\tt\tT\te\tj\n");
    std::vector<int> types;
    for (const auto& e : store_.examples()) types.push_back(e.dataType);
    // Only the exact word System gives 0. Anything else counts as the user's, even system in lower
    // case.
    EXPECT_THAT(types, ElementsAre(0, 1, 1, 1));
}

TEST_F(StoreFiles, EscapesAndTheLastFieldToTheEndOfTheLine) {
    // The last field runs to the end of the line, so a TAB inside it is kept and not taken as a
    // separator. That is field seven for an example and field eight, the ID, for a filing row.
    Open("事例文\tSystem\tA\tt\tT\tgood<CRLF>morning<TAB>x\tお早う\tございます\n"
         "カテゴリー\t場面別\t挨拶\t朝\tt\tT\tA\textra\n");
    const ExampleRecord& e = store_.examples()[0];
    EXPECT_EQ(e.textE, "good\r\nmorning\tx");
    EXPECT_EQ(Utf8(e.textJ), "お早う\tございます");
    ASSERT_EQ(store_.rows().size(), 1u);
    EXPECT_EQ(store_.rows()[0].tab, 2);
    EXPECT_EQ(store_.rows()[0].id, "A\textra");
}

TEST_F(StoreFiles, TemplateRowComposesAnExample) {
    // After the two titles, a template row lists parts. Each ID contributes the text of that
    // example and <tab> contributes a TAB, each part closed by CR LF; the final field leaves no
    // trace in the texts. The composed example gets a generated ID, and the row is made to point
    // to it.
    Open("事例文\tSystem\tA\tt\tT\tDear Sir,\t拝啓\n事例文\tSystem\tB\tt\tT\tYours<CRLF>truly\t敬具\n"
         "カテゴリー\tひな形\t手紙\t礼状\tthanks\t礼\tA\t<tab>\tB\tignored\n");
    ASSERT_EQ(store_.examples().size(), 3u);
    const ExampleRecord& h = store_.examples()[2];
    EXPECT_EQ(h.id, "H#0000");
    EXPECT_EQ(h.textE, "Dear Sir,\r\n\t\r\nYours\r\ntruly\r\n");
    EXPECT_EQ(Utf8(h.textJ), "拝啓\r\n\t\r\n敬具\r\n");
    EXPECT_EQ(h.titleE, "thanks");
    EXPECT_EQ(h.dataType, kSystemData);
    EXPECT_EQ(store_.rows()[0].id, "H#0000");
}

TEST_F(StoreFiles, MemosAttachToTheFirstExampleAndStopAtAnEmptyLine) {
    // Z has no example and its memo is dropped. The empty line ends the reading, so the later line
    // for A cannot replace the first memo.
    Open("事例文\tSystem\tA\tt\tT\te\tj\n事例文\tSystem\tA\tt2\tT\te\tj\n", "",
         "A\tcall him<CRLF>back\tsoon\nZ\tnobody\n\nA\tlater\n");
    // The repeated line is not loaded twice, so the one example holds the memo.
    ASSERT_EQ(store_.examples().size(), 1u);
    EXPECT_EQ(store_.examples()[0].memo, "call him\r\nback\tsoon");
    EXPECT_EQ(store_.examples()[0].titleE, "t");
}

TEST_F(StoreFiles, MissingOrOversizedFiles) {
    // The system file is the one file that must exist; the user and memo files may be absent. A
    // failed Open does not prevent a later one on the same store.
    EXPECT_FALSE(store_.Open(Path("none.txt"), "", ""));
    EXPECT_FALSE(store_.Open("", "", ""));
    WriteFile(dir_ / "sys.txt", Disk("事例文\tSystem\tA\tt\tT\te\tj\n"));
    EXPECT_TRUE(store_.Open(Path("sys.txt"), Path("no-user.txt"), Path("no-memo.txt")));
    EXPECT_TRUE(store_.loaded());
    EXPECT_EQ(store_.examples().size(), 1u);
}

TEST_F(StoreFiles, SavedFilesReloadAndSaveAgainByteForByte) {
    Open("事例文\tSystem\tS1\tt\tT\te\tj\nカテゴリー\t場面別\t挨拶\t朝\tt\tT\tS1\n",
         "事例文\tUser\t#User-00000001abcd\tHi\tやあ\tline<CRLF>two<TAB>x\tい<CRLF>ろ\n"
         "カテゴリー\tユーザ\t私の\t \tHi\tやあ\t#User-00000001abcd\n"
         "カテゴリー\tユーザ\t私の\tsub\tt\tT\tS1\n"
         "カテゴリー\t場面別\t挨拶\t夜\tHi\tやあ\t#User-00000001abcd\n",
         "S1\ta memo of several words\n#User-00000001abcd\tsecond<CRLF>line\n");
    // What is saved is everything that came from the user file, including a row that files the
    // system example S1 in the user's tab and a row that files a user example under 場面別. The
    // system file's own row for S1 stays out.
    ASSERT_TRUE(store_.Save());
    std::string user = ReadFile(dir_ / "user.txt"), memo = ReadFile(dir_ / "memo.txt");
    EXPECT_EQ(user, Disk("事例文\tUser\t#User-00000001abcd\tHi\tやあ\tline<CRLF>two<TAB>x\tい<CRLF>ろ\n"
                         "カテゴリー\tユーザ\t私の\t \tHi\tやあ\t#User-00000001abcd\n"
                         "カテゴリー\tユーザ\t私の\tsub\tt\tT\tS1\n"
                         "カテゴリー\t場面別\t挨拶\t夜\tHi\tやあ\t#User-00000001abcd\n"));
    EXPECT_EQ(memo, Disk("S1\ta memo of several words\n#User-00000001abcd\tsecond<CRLF>line\n"));

    // A second round through a fresh store shows that the saved form is stable: reading and
    // writing it again changes no byte.
    ExampleStore again;
    ASSERT_TRUE(again.Open(Path("sys.txt"), Path("user.txt"), Path("memo.txt")));
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadFile(dir_ / "user.txt"), user);
    EXPECT_EQ(ReadFile(dir_ / "memo.txt"), memo);
}

TEST_F(StoreFiles, SavesOnlyTheUsersPart) {
    Open("事例文\tSystem\tS1\tt\tT\te\tj\nカテゴリー\tひな形\tm\ts\tt\tT\tS1\t\n");
    // A placeholder is a user example whose titles and texts are single spaces; it keeps a
    // category alive that has nothing in it yet.
    ExampleRecord placeholder{"#User-0000000a0001", " ", " ", " ", " ", "", kUserData};
    store_.AddRow({kUserTab, "main", " ", " ", " ", placeholder.id}, &placeholder);
    store_.AddRow({kUserTab, "main", "s", "t", "T", "S1"});
    // This row is not saved: it is neither in the user's tab nor does it point to a user example.
    store_.AddRow({kSceneTab, "scene", "s", "t", "T", "S1"});
    ASSERT_TRUE(store_.Save());
    EXPECT_EQ(ReadFile(dir_ / "user.txt"), Disk("事例文\tUser\t#User-0000000a0001\t \t \t \t \n"
                                                "カテゴリー\tユーザ\tmain\t \t \t \t#User-0000000a0001\n"
                                                "カテゴリー\tユーザ\tmain\ts\tt\tT\tS1\n"));
    EXPECT_EQ(ReadFile(dir_ / "memo.txt"), "");
}

TEST_F(StoreFiles, FailedSaveLeavesBothOldFilesWhole) {
    Open("事例文\tSystem\tS1\tt\tT\te\tj\n", "事例文\tUser\t#User-1\tt\tT\te\tj\n", "S1\told memo\n");
    // The changed memo makes the new content differ from the old, so a file replaced by mistake
    // would be noticed.
    store_.SetMemo("S1", "new memo");
    const std::string oldUser = ReadFile(dir_ / "user.txt"), oldMemo = ReadFile(dir_ / "memo.txt");

    // A file-size limit smaller than the user file, in a child so the limit stays there.
    pid_t child = fork();
    if (child == 0) {
        // Ignoring the signal makes a write beyond the limit fail with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status is 0 when Save fails, as it must here. _exit skips the destructors and
        // exit handlers, so the child does not clean up what still belongs to the parent.
        _exit(store_.Save() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(dir_ / "user.txt"), oldUser);
    EXPECT_EQ(ReadFile(dir_ / "memo.txt"), oldMemo);

    // Permission bits do not stop root, so this part runs only for other users. Without write
    // permission no entry can be created or renamed in the folder.
    if (geteuid() != 0) {
        chmod(dir_.path().c_str(), 0555);
        EXPECT_FALSE(store_.Save());
        // Write permission is given back so that the entries can be removed again.
        chmod(dir_.path().c_str(), 0755);
        EXPECT_EQ(ReadFile(dir_ / "user.txt"), oldUser);
        EXPECT_EQ(ReadFile(dir_ / "memo.txt"), oldMemo);
    }
    // Exactly the system, user and memo files remain; a failed save leaves no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 3);
}

TEST_F(StoreFiles, QueriesOverTheTables) {
    Open("事例文\tSystem\tA\tt\tT\te\tj\n事例文\tUser\tB\tt\tT\te\tj\n事例文\tSystem\tC\tt\tT\te\tj\n"
         "カテゴリー\t場面別\tm1\ts1\tt\tT\tC\n"
         "カテゴリー\t場面別\tm1\ts1\tt\tT\tA\n"
         "カテゴリー\t場面別\tm2\ts1\tt\tT\tB\n"
         "カテゴリー\t場面別\tm1\ts2\tt\tT\tB\n"
         "カテゴリー\t表現別\tm1\ts1\tt\tT\tA\n");
    EXPECT_THAT(store_.MainCategories(2), ElementsAre("m1", "m2"));
    EXPECT_THAT(store_.SubCategories(2, "m1"), ElementsAre("s1", "s2"));
    // The results are indexes into the examples and follow their order: the rows name C before A,
    // yet the answer is 0 and then 2.
    EXPECT_THAT(store_.ExamplesOf(2, "m1", "s1"), ElementsAre(0u, 2u));
    EXPECT_FALSE(store_.UserOnly(2, "m1", "s1"));
    EXPECT_TRUE(store_.UserOnly(2, "m1", "s2"));
    // A category without examples counts as user only, since nothing in it belongs to the system.
    EXPECT_TRUE(store_.UserOnly(2, "m9", "s9"));
    EXPECT_THAT(store_.RowsOfId("A"), ElementsAre(1u, 4u));
    // An empty sub-category asks for the main category alone.
    EXPECT_TRUE(store_.CategoryExists(2, "m1", ""));
    EXPECT_TRUE(store_.CategoryExists(2, "m1", "s2"));
    EXPECT_FALSE(store_.CategoryExists(2, "m2", "s2"));
}

TEST_F(StoreFiles, RemovingAnExampleFiledTwiceRemovesOnlyTheFirstRow) {
    Open("事例文\tSystem\tA\tt\tT\te\tj\n"
         "カテゴリー\t場面別\tm1\ts1\tt\tT\tA\n"
         "カテゴリー\t表現別\tm2\ts2\tt\tT\tA\n");
    // The row under 表現別 stays although its example is gone, so code that walks the rows must cope
    // with an ID that finds nothing. ExamplesOf skips such a row.
    store_.RemoveExample("A");
    EXPECT_TRUE(store_.examples().empty());
    ASSERT_EQ(store_.rows().size(), 1u);
    EXPECT_EQ(store_.rows()[0].tab, 3);
    EXPECT_TRUE(store_.ExamplesOf(3, "m2", "s2").empty());
}

TEST_F(StoreFiles, RemovingACategoryTakesItsRowsAndExamples) {
    Open("事例文\tSystem\tA\tt\tT\te\tj\n事例文\tSystem\tB\tt\tT\te\tj\n事例文\tSystem\tC\tt\tT\te\tj\n"
         "カテゴリー\t場面別\tm1\ts1\tt\tT\tA\n"
         "カテゴリー\t場面別\tm1\ts2\tt\tT\tB\n"
         "カテゴリー\t場面別\tm2\ts1\tt\tT\tC\n");
    const std::string s2 = "s2";
    // A sub-category is passed by pointer so that null can mean the whole main category. C
    // survives both calls although its sub-category is also named s1, because its main category is
    // m2.
    store_.RemoveCategory(2, "m1", &s2);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "C"}));
    store_.RemoveCategory(2, "m1", nullptr);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"C"}));
    EXPECT_THAT(store_.MainCategories(2), ElementsAre("m2"));
}

TEST(UserIds, FormatAndTwoInOneSecondDiffer) {
    // The last value is never taken out, so the fake clock can be read without end.
    std::deque<std::uint32_t> ticks = {0x12345, 0x12345, 0x12345, 0x12346};
    UserIdMaker maker([] { return 0x5f5e100u; },
                      [&] {
                          std::uint32_t t = ticks.front();
                          if (ticks.size() > 1) ticks.pop_front();
                          return t;
                      });
    // The ID is the time in eight hex digits followed by the low sixteen bits of the tick in four:
    // 0x5f5e100 and 0x12345 give 05f5e100 and 2345. The second call reads the tick until it
    // differs from the last one used, which here gives 2346.
    EXPECT_EQ(maker.NextId(), "#User-05f5e1002345");
    EXPECT_EQ(maker.NextId(), "#User-05f5e1002346");
    EXPECT_NE(UserIdMaker::Process().NextId(), UserIdMaker::Process().NextId());
}

TEST(ExampleLines, NamesThatWouldBreakALine) {
    EXPECT_TRUE(HoldsLineBreaker("a\tb"));
    EXPECT_TRUE(HoldsLineBreaker("a\nb"));
    EXPECT_TRUE(HoldsLineBreaker("a\rb"));
    EXPECT_FALSE(HoldsLineBreaker("a b"));
    EXPECT_TRUE(HoldsEscapeMarker("x<TAB>"));
    EXPECT_TRUE(HoldsEscapeMarker("<CRLF>"));
    // The markers are recognised in upper case only.
    EXPECT_FALSE(HoldsEscapeMarker("<tab><crlf>"));
}

}  // namespace
}  // namespace mv::examples
