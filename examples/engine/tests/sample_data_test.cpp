// The example files the build makes from data/examples load into the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "examples/engine/example_store.h"
#include "testsupport/cp932_text.h"

namespace mv::examples {
namespace {

using mv::testing::Sjis;

// Takes the files from the build tree, so the example data must be built before these tests run.
// The first file lies under bin, the other two under data/examples. The result of Open goes back
// to the caller, which asserts it before reading the store.
bool OpenShippedFiles(ExampleStore& store) {
    const std::string dir = MV_BINARY_DIR;
    return store.Open(dir + "/bin/PiloExamples.txt", dir + "/data/examples/PiloUserExamples.txt",
                      dir + "/data/examples/PiloExampleMemos.txt");
}

TEST(SampleData, LoadsWithEveryTabATemplateAndMemos) {
    ExampleStore store;
    ASSERT_TRUE(OpenShippedFiles(store));
    std::set<std::int32_t> tabs;
    for (const CategoryRow& row : store.rows()) tabs.insert(row.tab);
    // The set drops repeats, so this asks for exactly the tabs 1 to 6: a row under tab 0 or 7
    // fails the test just as a missing tab does.
    EXPECT_EQ(tabs, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(store.FindExample("H#0000"), ExampleStore::npos);
    EXPECT_EQ(store.MemoExamples().size(), 2u);
    std::size_t user = store.FindExample("#User-5f5e10000001");
    // An assertion, not an expectation, because npos as an index in the next lines would read
    // outside the examples.
    ASSERT_NE(user, ExampleStore::npos);
    EXPECT_EQ(store.examples()[user].dataType, kUserData);
    EXPECT_NE(store.examples()[user].memo.find('\t'), std::string::npos);
    std::size_t tabbed = store.FindExample("S0006");
    ASSERT_NE(tabbed, ExampleStore::npos);
    EXPECT_EQ(store.examples()[tabbed].textE, "The deadline\tis Friday.");
}

// The shipped collection gives a user something in every tab of the browser
// but the user's own: hundreds of filed pairs, each with both texts.
TEST(SampleData, TheCollectionFilesHundredsOfPairsUnderTheBrowsersTabs) {
    ExampleStore store;
    ASSERT_TRUE(OpenShippedFiles(store));
    std::set<std::string> collected;
    for (const ExampleRecord& example : store.examples()) {
        // Searching backwards from position 0 can match only at the start, so this keeps the IDs
        // that begin with C and skips ones such as S0006 or H#0000.
        if (example.id.rfind("C", 0) != 0) continue;
        collected.insert(example.id);
        EXPECT_EQ(example.dataType, kSystemData) << example.id;
        EXPECT_FALSE(example.textE.empty()) << example.id;
        EXPECT_FALSE(example.textJ.empty()) << example.id;
        // Japanese text: a double-byte character in code page 932.
        EXPECT_NE(std::find_if(example.textJ.begin(), example.textJ.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                  example.textJ.end())
            << example.id;
    }
    // Counts distinct IDs, so an example listed twice adds only one.
    EXPECT_GE(collected.size(), 300u);
    std::set<std::string> filed;
    std::set<std::int32_t> tabs;
    for (const CategoryRow& row : store.rows()) {
        if (!collected.count(row.id)) continue;
        filed.insert(row.id);
        tabs.insert(row.tab);
    }
    // Only collected IDs enter this set, so the two differ exactly when some collected example has
    // no category row.
    EXPECT_EQ(filed, collected);
    EXPECT_EQ(tabs, (std::set<std::int32_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace mv::examples
