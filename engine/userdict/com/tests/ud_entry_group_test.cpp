/*
 * Checks the entry group object through its interface: the ranges of its accessors, the choice of
 * the leader inflection, comparison and cloning, conversion back to a record, and validation
 * reports. Groups are made from records by the fixture, changed through the put methods and read
 * back through the get methods. Learning data gets the closest look, because a count means either
 * a stored weight or a number of steps, depending on its flags.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/learning_weight.h"
#include "engine/userdict/com/tests/ud_com_fixture.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "platform/win32/errors.h"

namespace mv {
namespace {

using namespace ud_com_test;
using test_entries::Noun;

// Builds the expected weight by repeated increments from 0, so the tests need not know the size of
// a step.
float Steps(int n) {
    float weight = 0.0f;
    for (int i = 0; i < n; ++i) weight = IncrementLearningWeight(weight);
    return weight;
}

TEST(UDEntryGroupTest, AccessorsCheckTheirRanges) {
    auto group = Group(Noun(u"apple"));
    Bstr text(u"x");
    // The refused values lie just outside the accepted ranges: 1 to 7 here, 0 to 9 for the verb
    // subtype, 0 to 2 for the next three.
    EXPECT_EQ(E_FAIL, group->put_GrossPOS(0));
    EXPECT_EQ(E_FAIL, group->put_GrossPOS(8));
    EXPECT_EQ(E_FAIL, group->put_VerbSubtype(10));
    EXPECT_EQ(E_FAIL, group->put_PrepositionType(3));
    EXPECT_EQ(E_FAIL, group->put_AdjectiveSubtype(-1));
    EXPECT_EQ(E_FAIL, group->put_PreferredPOS(3));
    EXPECT_EQ(E_FAIL, group->put_SourceInflection(5, text.Get()));
    EXPECT_EQ(E_FAIL, group->put_SemanticSlot(3, text.Get()));
    EXPECT_EQ(E_FAIL, group->put_Postposition(2, text.Get()));
    Bstr out;
    EXPECT_EQ(E_FAIL, group->get_Postposition(2, out.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_FAIL, group->get_Postposition(-1, out.ReleaseAndGetAddressOf()));
    EXPECT_EQ(E_POINTER, group->get_Translation(nullptr));
    LONG count = 0;
    // The null pointer is reported although the part of speech, 3, is valid; with a good pointer,
    // 9 fails on its range.
    EXPECT_EQ(E_POINTER, group->InflectionCountForPOS(3, nullptr));
    EXPECT_EQ(E_FAIL, group->InflectionCountForPOS(9, &count));
    EXPECT_EQ(S_OK, group->InflectionCountForPOS(4, &count));
    EXPECT_EQ(5, count);
    EXPECT_EQ(S_OK, group->get_ReservedText3(out.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"Unknown", out.Str());
    // The setter reports success but drops the text, so the getter still gives an empty string.
    EXPECT_EQ(S_OK, group->put_ReservedText1(text.Get()));
    EXPECT_EQ(S_OK, group->get_ReservedText1(out.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"", out.Str());
}

TEST(UDEntryGroupTest, LeaderFollowsTheFirstNonEmptyInflection) {
    UDEntryInOSS_EX record;
    // Slots 0 and 1 are empty, so slot 2 leads until slot 0 is filled below; the leader is worked
    // out anew after each change.
    record.SetSourceInflection(2, u"third");
    auto group = Group(record);
    LONG index = -1;
    group->get_LeaderInflectionIndex(&index);
    EXPECT_EQ(2, index);
    Bstr first(u"first");
    group->put_SourceInflection(0, first.Get());
    group->get_LeaderInflectionIndex(&index);
    EXPECT_EQ(0, index);
    Bstr leader;
    group->get_LeaderInflection(leader.ReleaseAndGetAddressOf());
    EXPECT_EQ(u"first", leader.Str());
}

TEST(UDEntryGroupTest, SameComparesLearningWeights) {
    // Counts and flags for inflection 0 of two otherwise equal groups.
    struct Case {
        LONG count1, flags1, count2, flags2;
        HRESULT expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0x0B, S_OK},         // both weigh 0
        {2048, 0x0B, 2048, 0, S_FALSE},  // 1.0 against 100 steps
        {-5, 0, 0, 0, S_OK},             // a negative step count runs no step
        {500, 0, 100, 0, S_OK},          // steps stop at 100
        {1024, 0x01, 1024, 0x08, S_OK},  // either flag bit stores a weight
    };
    for (const Case& c : cases) {
        auto a = Group(Noun(u"apple"));
        auto b = Group(Noun(u"apple"));
        a->put_LearningCount(0, c.count1);
        a->put_LearningFlags(0, c.flags1);
        b->put_LearningCount(0, c.count2);
        b->put_LearningFlags(0, c.flags2);
        EXPECT_EQ(c.expected, a->IsSame(b.Get())) << c.count1 << "/" << c.flags1 << " " << c.count2 << "/" << c.flags2;
    }
    // Without flag bits 2048 is cut to 100 steps, about 0.2214; with them it is 2048 / 2048 = 1.0,
    // which is why the second case differs.
    EXPECT_NEAR(0.2214f, LearningWeight(2048, 0), 0.0001f);
    // 0xFC00 read as a signed 16-bit number is -1024, and -1024 / 2048 = -0.5.
    EXPECT_EQ(-0.5f, LearningWeight(0xFC00, 0x0B));
    auto a = Group(Noun(u"apple"));
    EXPECT_EQ(S_FALSE, a->IsSame(Group(Noun(u"pear")).Get()));
    EXPECT_EQ(S_FALSE, a->IsSame(nullptr));
    ComPtr<IUDEntryGroup> clone;
    ASSERT_EQ(S_OK, a->Clone(clone.GetAddressOf()));
    EXPECT_NE(a.Get(), clone.Get());
    EXPECT_EQ(S_OK, a->IsSame(clone.Get()));
    EXPECT_EQ(E_POINTER, a->Clone(nullptr));
}

TEST(UDEntryGroupTest, RecordStoresLearningAsWeights) {
    auto group = Group(Noun(u"apple"));
    // A count of 3 without flags means three steps; the record must hold the resulting weight
    // times 2048, rounded down.
    group->put_LearningCount(0, 3);
    group->put_LearningFlags(0, 0);
    const UDEntryInOSS_EX record = EntryRecordFromUDEntryGroup(group.Get());
    EXPECT_EQ(static_cast<std::int32_t>(std::floor(2048.0f * Steps(3))), record.LearningCount(0));
    EXPECT_EQ(0x0Bu, record.LearningFlags(0));
    // Slot 4 was not touched by the test, yet it is marked as a stored weight too.
    EXPECT_EQ(0x0Bu, record.LearningFlags(4));
    EXPECT_EQ(u"apple", record.SourceInflection(0));
    EXPECT_FALSE(record.IsValidated());
}

TEST(UDEntryGroupTest, ValidateReportsThroughTheErrorObject) {
    UDEntryInOSS_EX record = Noun(u"apple");
    // Set on the record itself, because put_GrossPOS refuses 0.
    record.SetGrossPOS(0);
    auto group = Group(record);
    auto client = MakeComObject<RecordingErrorObject>();
    IDispatch* clientDispatch = static_cast<ITranslationError*>(client.Get());
    // The group is also passed as the entry to report, so the details object must hand back the
    // same pointer.
    EXPECT_EQ(S_FALSE, group->Validate(clientDispatch, group.Get()));
    ASSERT_FALSE(client->logs.empty());
    const LoggedError& first = client->logs.front();
    EXPECT_EQ(112, first.code);
    EXPECT_EQ(3, first.severity);
    EXPECT_EQ(1, first.fieldCode);
    EXPECT_EQ(static_cast<IDispatch*>(group.Get()), first.entry.Get());
    // The details object answers its three interfaces and no other.
    void* other = nullptr;
    EXPECT_EQ(E_NOINTERFACE, first.details->QueryInterface(IID_ITranslationError, &other));
    EXPECT_TRUE(As<IUDValidationErrorDetails>(first.details.Get()));

    EXPECT_EQ(S_OK, Group(Noun(u"apple"))->Validate(clientDispatch, nullptr));
    EXPECT_EQ(S_FALSE, group->Validate(nullptr, nullptr)) << "no error object: no report";

    client->logs.clear();
    ReportUDEntryValidationError(clientDispatch, nullptr, 0, 25, 0, nullptr);
    // Field 13 is past the last known field and is logged as 0.
    ReportUDEntryValidationError(clientDispatch, nullptr, 13, 28, 0, "why");
    // Without a client nothing is logged, so three calls leave two reports.
    ReportUDEntryValidationError(nullptr, nullptr, 1, 1, 0, nullptr);
    ASSERT_EQ(2u, client->logs.size());
    EXPECT_EQ(152, client->logs[0].code);
    EXPECT_EQ(2, client->logs[0].severity);
    EXPECT_EQ(0, client->logs[0].fieldCode);
    EXPECT_EQ(u"", client->logs[0].miscData);
    EXPECT_EQ(9999, client->logs[1].code);
    EXPECT_EQ(0, client->logs[1].fieldCode) << "field codes beyond 12 are none";
    EXPECT_EQ(u"why", client->logs[1].miscData);
}

}  // namespace
}  // namespace mv
