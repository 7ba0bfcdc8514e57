// Correspondences, their flattened form, the ten client arrays and the
// mapping of dictionary numbers.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "engine/pipeline/client/dictionary_list.h"
#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "platform/com/safearray.h"

namespace mv {
namespace {

using testing::PutNumbers;

// The ten arrays, owned.
struct Arrays {
    // The index order is that of the pack and unpack parameters: 0 and 1 hold dictionary number
    // and word length per entry, 2 to 5 start, length, part of speech and entry index per source
    // word, 6 to 9 the same per target word.
    std::array<Variant, 10> v;

    void Pack(const std::vector<DictSourceInfo>& infos) {
        PackDictSourceInfoToVariants(infos, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    }
    void Unpack(std::vector<DictSourceInfo>& infos) const {
        UnpackDictSourceInfoFromVariants(infos, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                                         &v[9]);
    }
    std::vector<std::uint32_t> Values(std::size_t i) const {
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_EQ(v[i].vt, VT_ARRAY | VT_UI4);
        LONG lower = 0;
        // An empty array has an upper bound one below its lower bound, here -1, so the loop below
        // does not run.
        LONG upper = -1;
        SafeArrayGetLBound(v[i].parray, 1, &lower);
        SafeArrayGetUBound(v[i].parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        std::vector<std::uint32_t> values;
        for (LONG k = lower; k <= upper; ++k) {
            std::uint32_t value = 0;
            SafeArrayGetElement(v[i].parray, &k, &value);
            values.push_back(value);
        }
        return values;
    }
    // Fills the arrays with the given element counts (values 0..n-1).
    static Arrays OfSizes(std::array<std::size_t, 10> sizes) {
        Arrays arrays;
        for (std::size_t i = 0; i < 10; ++i) {
            std::vector<std::uint32_t> values(sizes[i]);
            // Because values equal their positions, word k has start k, length k and part of
            // speech k and names entry k. The tests below rely on this to know which words find an
            // entry.
            for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<std::uint32_t>(k);
            arrays.v[i].Clear();
            PutNumbers(&arrays.v[i], values);
        }
        return arrays;
    }
};

TEST(DictSourceInfo, CopiesShareTheEntryUntilOneChangesIt) {
    DictSourceInfo original({{0, 3}}, {{0, 1}}, {4, 3, 7, 9});
    DictSourceInfo copy(original);
    EXPECT_EQ(original.EntryUseCount(), 2);
    // The setter has to detach the copy before it writes. The original then keeps 7 and is the
    // sole user of its entry again, so the count falls from 2 to 1.
    copy.SetSourcePOS(11);
    EXPECT_EQ(copy.SourcePOS(), 11u);
    EXPECT_EQ(original.SourcePOS(), 7u);
    EXPECT_EQ(original.EntryUseCount(), 1);
    EXPECT_EQ(copy.DictID(), 4u) << "the copy keeps the other fields";
}

TEST(WordEntryArrays, PackGivesOneWordPerRangeNamingItsEntry) {
    std::vector<DictSourceInfo> infos{
        DictSourceInfo({{0, 2}, {5, 3}}, {{1, 1}}, {10, 2, 7, 21}),
        DictSourceInfo({{9, 4}}, {}, {11, 4, 8, 22}),
    };
    // The first correspondence has two source ranges and so gives two rows, which repeat part of
    // speech 7 and entry index 0. The second gives one row with 8 and index 1.
    Arrays arrays;
    arrays.Pack(infos);
    EXPECT_EQ(arrays.Values(0), (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(arrays.Values(1), (std::vector<std::uint32_t>{2, 4}));
    EXPECT_EQ(arrays.Values(2), (std::vector<std::uint32_t>{0, 5, 9}));
    EXPECT_EQ(arrays.Values(3), (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(arrays.Values(4), (std::vector<std::uint32_t>{7, 7, 8}));
    EXPECT_EQ(arrays.Values(5), (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(arrays.Values(6), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(arrays.Values(7), (std::vector<std::uint32_t>{1}));
    // The 22 of the second correspondence appears in none of the arrays, because it has no target
    // word to carry it. For the same reason the loop below leaves TargetPOS out.
    EXPECT_EQ(arrays.Values(8), (std::vector<std::uint32_t>{21}));
    EXPECT_EQ(arrays.Values(9), (std::vector<std::uint32_t>{0}));

    std::vector<DictSourceInfo> back;
    arrays.Unpack(back);
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(back[k].DictID(), infos[k].DictID()) << k;
        EXPECT_EQ(back[k].DictWordLen(), infos[k].DictWordLen()) << k;
        EXPECT_EQ(back[k].SourcePOS(), infos[k].SourcePOS()) << k;
        EXPECT_EQ(back[k].SourceRanges(), infos[k].SourceRanges()) << k;
        EXPECT_EQ(back[k].TargetRanges(), infos[k].TargetRanges()) << k;
    }
    // A side without words carries no part of speech back.
    EXPECT_EQ(back[0].TargetPOS(), 21u);
}

TEST(WordEntryArrays, NoCorrespondencesGiveTenEmptyArrays) {
    Arrays arrays;
    arrays.Pack({});
    for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(arrays.Values(i).empty()) << i;
    // The list starts with one element to show that unpacking replaces the old content and does
    // not append to it.
    std::vector<DictSourceInfo> back{DictSourceInfo({}, {}, {})};
    arrays.Unpack(back);
    EXPECT_TRUE(back.empty());
}

TEST(WordEntryArrays, BuildingDropsStrayWordsAndTakesTheLastWordsPartOfSpeech) {
    const std::vector<SharedWordEntry> entries{{1, 1}, {2, 2}};
    // The fields are start, length, part of speech and entry index. Words one and two both name
    // entry 0 with 7 and then 9, so 9 wins. The third names index 2, which is past the last entry.
    const std::vector<WordEntry> sources{{0, 1, 7, 0}, {4, 1, 9, 0}, {8, 1, 5, 2}};
    const std::vector<WordEntry> targets{{0, 2, 3, 0}};
    std::vector<DictSourceInfo> infos = BuildDictSourceInfos(entries, sources, targets);
    // The size of the result follows the entries, not the words: entry 1 has no words and still
    // gets its place, with empty ranges.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].SourcePOS(), 9u);
    EXPECT_EQ(infos[0].SourceRanges(), (std::vector<TextRange>{{0, 1}, {4, 1}}));
    EXPECT_EQ(infos[0].TargetPOS(), 3u);
    EXPECT_TRUE(infos[1].SourceRanges().empty()) << "the word naming entry 2 of 2 is dropped";
    EXPECT_TRUE(infos[1].TargetRanges().empty());
    EXPECT_EQ(infos[1].DictWordLen(), 2u);
}

TEST(WordEntryArrays, UnpackAcceptsGroupsOfDifferentSizes) {
    // Sizes have to agree within a group, not between groups: 3 entries, 5 source words and no
    // target words are accepted.
    Arrays arrays = Arrays::OfSizes({3, 3, 5, 5, 5, 5, 0, 0, 0, 0});
    std::vector<DictSourceInfo> infos;
    arrays.Unpack(infos);
    ASSERT_EQ(infos.size(), 3u);
    // Source word k names entry k for k < 3; words 3 and 4 name no entry.
    EXPECT_EQ(infos[2].SourceRanges(), (std::vector<TextRange>{{2, 2}}));
}

struct BadArrays {
    const char* what;
    // Damages one array of a set that is otherwise valid, so that the failure can have no other
    // cause.
    std::function<void(Arrays&)> spoil;
};

class UnpackFailureTest : public ::testing::TestWithParam<BadArrays> {};

TEST_P(UnpackFailureTest, GivesInvalidArgAndKeepsTheList) {
    // Three entries, five source words and two target words: sizes that unpack without an error
    // until spoil changes one of them.
    Arrays arrays = Arrays::OfSizes({3, 3, 5, 5, 5, 5, 2, 2, 2, 2});
    GetParam().spoil(arrays);
    // The element with number 42 is a marker. It survives only if the list is assigned after all
    // the checks have passed.
    std::vector<DictSourceInfo> infos{DictSourceInfo({{1, 1}}, {}, {42, 0, 0, 0})};
    try {
        arrays.Unpack(infos);
        FAIL() << "no failure";
    } catch (HRESULT hr) {
        EXPECT_EQ(hr, E_INVALIDARG);
    }
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].DictID(), 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackFailureTest,
    ::testing::Values(
        BadArrays{"source group 5,5,5,4",
                  [](Arrays& a) {
                      // Four numbers against the five of the other source arrays, 16 bytes against
                      // 20. The last array is chosen, so the comparison has to reach the end of
                      // the group.
                      a.v[5].Clear();
                      PutNumbers(&a.v[5], {0, 1, 2, 3});
                  }},
        BadArrays{"entries 3 and 2",
                  [](Arrays& a) {
                      a.v[1].Clear();
                      PutNumbers(&a.v[1], {0, 1});
                  }},
        BadArrays{"target group differs", [](Arrays& a) {
                      // An array without elements is valid in itself; it fails here because the
                      // other target arrays hold two numbers.
                      a.v[9].Clear();
                      PutNumbers(&a.v[9], {});
                  }},
        BadArrays{"not an array", [](Arrays& a) { a.v[4] = Variant(LONG{5}); }},
        BadArrays{"null array",
                  [](Arrays& a) {
                      // The real array is released before the pointer is overwritten, otherwise it
                      // would leak. The type still promises an array, so the pointer needs a check
                      // of its own.
                      a.v[7].Clear();
                      a.v[7].vt = VT_ARRAY | VT_UI4;
                      a.v[7].parray = nullptr;
                  }}),
    [](const ::testing::TestParamInfo<BadArrays>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(WordEntryArrays, ArraysAreUnlockedAgainAfterAFailure) {
    // The sixth array is one short, so the entry group and the whole source group are already open
    // when the sizes are compared. The target arrays have not been opened yet.
    Arrays arrays = Arrays::OfSizes({3, 3, 5, 5, 5, 4, 0, 0, 0, 0});
    std::vector<DictSourceInfo> infos;
    EXPECT_THROW(arrays.Unpack(infos), HRESULT);
    // Clearing a VARIANT fails while its array is locked, so S_OK shows that the lock was given
    // back during the throw.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(arrays.v[i].Clear(), S_OK) << "array " << i << " still locked";
}

struct MappingCase {
    const char* what;
    std::uint32_t engineNumber;
    // The position in the client's own list, counted from 0, or kNotInList.
    std::uint32_t clientNumber;
};

class DictionaryListTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DictionaryListTest, MapsThroughTheMangledName) {
    const std::vector<std::string> names{"builtin://system", "file:///home/u/tech.udej", "file:///home/u/mine.udej",
                                         "file:///tmp/unknown-words"};
    // Runs parallel to the names: number 41 belongs to the third name, and that name stands at
    // position 2 of the client's list, which gives 2.
    const std::vector<std::uint32_t> numbers{1, 40, 41, 60};
    // The second dictionary is stored as a plain path, the fourth not at all
    // (a differently spelt name is another dictionary).
    DictionaryList list(names, numbers,
                        {"builtin://system", "/home/u/tech.udej", "file:///home/u/mine.udej", "file:///home/u/Mine.udej"});
    EXPECT_EQ(list.MapDictionaryNumber(GetParam().engineNumber), GetParam().clientNumber);
}

INSTANTIATE_TEST_SUITE_P(Cases, DictionaryListTest,
                         ::testing::Values(MappingCase{"first", 1, 0}, MappingCase{"third", 41, 2},
                                           MappingCase{"stored as plain path", 40, DictionaryList::kNotInList},
                                           MappingCase{"not in the list", 60, DictionaryList::kNotInList},
                                           MappingCase{"unknown number", 7, DictionaryList::kNotInList}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(DictionaryList, MappedCopiesLeaveTheEngineNumbersAlone) {
    const std::vector<std::string> names{"builtin://system"};
    const std::vector<std::uint32_t> numbers{1};
    // The system dictionary is number 1 for the engine and also at position 1 for the client,
    // behind "x". Number 5 belongs to no name and becomes kNotInList.
    DictionaryList list(names, numbers, {"x", "builtin://system"});
    const std::vector<DictSourceInfo> infos{DictSourceInfo({{0, 1}}, {}, {1, 0, 0, 0}),
                                            DictSourceInfo({}, {}, {5, 0, 0, 0})};
    const std::vector<DictSourceInfo> mapped = list.MapDictSourceInfos(infos);
    EXPECT_EQ(mapped[0].DictID(), 1u);
    EXPECT_EQ(mapped[1].DictID(), DictionaryList::kNotInList);
    // Copies share their entry until one is changed, so the mapping must detach before it writes a
    // number; otherwise the 5 would be lost here.
    EXPECT_EQ(infos[1].DictID(), 5u);
    EXPECT_EQ(mapped[0].SourceRanges(), infos[0].SourceRanges());
}

}  // namespace
}  // namespace mv
