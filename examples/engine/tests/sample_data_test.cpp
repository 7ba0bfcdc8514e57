// The example files the build makes from data/examples load into the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "examples/engine/example_store.h"
#include "testsupport/cp932_text.h"

namespace mv::examples {
namespace {

using mv::testing::Sjis;

TEST(SampleData, LoadsWithEveryTabATemplateAndMemos) {
    const std::string dir = MV_BINARY_DIR;
    ExampleStore store;
    ASSERT_TRUE(store.Open(dir + "/bin/PiloExamples.txt", dir + "/data/examples/PiloUserExamples.txt",
                           dir + "/data/examples/PiloExampleMemos.txt"));
    std::set<std::int32_t> tabs;
    for (const CategoryRow& row : store.rows()) tabs.insert(row.tab);
    EXPECT_EQ(tabs, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(store.FindExample("H#0000"), ExampleStore::npos);
    EXPECT_EQ(store.MemoExamples().size(), 2u);
    std::size_t user = store.FindExample("#User-5f5e10000001");
    ASSERT_NE(user, ExampleStore::npos);
    EXPECT_EQ(store.examples()[user].dataType, kUserData);
    EXPECT_NE(store.examples()[user].memo.find('\t'), std::string::npos);
    std::size_t tabbed = store.FindExample("S0006");
    ASSERT_NE(tabbed, ExampleStore::npos);
    EXPECT_EQ(store.examples()[tabbed].textE, "The deadline\tis Friday.");
}

}  // namespace
}  // namespace mv::examples
