/*
 * Runs UDEntryInOSS_EX::Check over valid and faulty entries and compares what it reports with
 * expected field, error and index numbers. Noun and Verb build entries that pass, each case then
 * spoils one aspect, and Recorder collects the callbacks for the comparison. The last test covers
 * how a passed check is remembered on the entry and dropped again by an edit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/userdict/ud_entry.h"

namespace mv {
namespace {

// One callback of Check. The index tells which inflection, semantic slot or postposition is meant,
// and is 0 for fields with a single value.
struct Report {
    int field, error, index;
    std::string text;
    friend bool operator==(const Report&, const Report&) = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "(" << r.field << "," << r.error << "," << r.index << (r.text.empty() ? "" : "," + r.text) << ")";
}

class Recorder : public UDEntryInOSS_EX::ErrorCallback {
public:
    void Report(std::int32_t field, std::int32_t error, std::int32_t index, const char* text) override {
        // A null text is stored as an empty string, so expected reports can write "" for it.
        reports.push_back({field, error, index, text ? text : ""});
    }
    // The qualified name is needed because the method Report hides the struct of the same name
    // inside this class.
    std::vector<mv::Report> reports;
};

UDEntryInOSS_EX Noun() {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(3);
    e.SetSourceInflection(0, u"apple");
    e.SetTranslation(u"\u308a\u3093\u3054");
    return e;
}

// The default translation and inflection pattern belong together: the pattern must be a form that
// can be derived from the translation's ending, so a case that changes one of them can fail on
// that ground.
UDEntryInOSS_EX Verb(int subtype, std::u16string base, std::u16string translation = u"\u305f\u3079\u308b") {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(4);
    e.SetVerbSubtype(subtype);
    e.SetSourceInflection(0, std::move(base));
    e.SetTranslation(std::move(translation));
    e.SetTranslationInflectionPattern(u"\u305f\u3079\u305f");
    return e;
}

// Takes the entry by value, so a passed check is remembered on the copy and the caller's entry
// stays as it was. It also verifies, for each entry given, that the result is true exactly when
// nothing was reported.
std::vector<Report> Check(UDEntryInOSS_EX entry, bool* result = nullptr) {
    Recorder recorder;
    bool ok = entry.Check(&recorder);
    if (result) *result = ok;
    EXPECT_EQ(ok, recorder.reports.empty());
    return recorder.reports;
}

bool Has(const std::vector<Report>& reports, Report r) {
    for (const Report& x : reports)
        if (x == r) return true;
    return false;
}

TEST(UDEntryCheckTest, ValidEntriesPass) {
    EXPECT_TRUE(Check(Noun()).empty());
    EXPECT_TRUE(Check(Verb(5, u"eat")).empty());
    UDEntryInOSS_EX vt = Verb(1, u"eat");
    // Subtype 1 needs a postposition, whereas subtype 5 above passes without one.
    vt.SetPostposition(0, u"\u3092");
    EXPECT_TRUE(Check(vt).empty());
    // A 1023-unit translation of double-byte characters.
    UDEntryInOSS_EX longNoun = Noun();
    longNoun.SetTranslation(std::u16string(1023, u'\u6f22'));
    EXPECT_TRUE(Check(longNoun).empty());
}

TEST(UDEntryCheckTest, ReportsEachProblem) {
    struct Case {
        const char* name;
        std::function<void(UDEntryInOSS_EX&)> change;
        Report expected;
    };
    // Each change starts from a fresh Noun, and cases about verbs replace the whole entry. The
    // full-width case fills inflection 1 and empties inflection 0, so the expected index 1 shows
    // that the report names the offending form and not the base.
    const Case cases[] = {
        {"VT without postposition", [](UDEntryInOSS_EX& e) { e = Verb(1, u"eat"); }, {12, 12, 0, ""}},
        {"81-byte word", [](UDEntryInOSS_EX& e) { e.SetSourceInflection(0, std::u16string(81, u'a')); },
         {8, 5, 0, ""}},
        {"256 words",
         [](UDEntryInOSS_EX& e) {
             std::u16string many;
             // One-letter words keep each word short, so it is the number of words, 256, that is
             // refused here and not a word's length.
             for (int i = 0; i < 256; ++i) many += u"w ";
             e.SetSourceInflection(0, many);
         },
         {8, 6, 0, ""}},
        {"full-width letter", [](UDEntryInOSS_EX& e) { e.SetSourceInflection(1, u"\uff41"); e.SetSourceInflection(0, u""); },
         {8, 4, 1, ""}},
        {"1024 units", [](UDEntryInOSS_EX& e) { e.SetTranslation(std::u16string(1024, u'\u6f22')); }, {10, 9, 0, ""}},
        {"empty translation", [](UDEntryInOSS_EX& e) { e.SetTranslation(u""); }, {10, 8, 0, ""}},
        {"no source", [](UDEntryInOSS_EX& e) { e.SetSourceInflection(0, u""); }, {8, 7, 0, ""}},
        {"gross POS 0", [](UDEntryInOSS_EX& e) { e.SetGrossPOS(0); }, {1, 11, 0, ""}},
        {"verb subtype on noun", [](UDEntryInOSS_EX& e) { e.SetVerbSubtype(1); }, {2, 15, 0, ""}},
        {"always-use 3", [](UDEntryInOSS_EX& e) { e.SetAlwaysUse(3); }, {5, 11, 0, ""}},
        {"unknown label", [](UDEntryInOSS_EX& e) { e.SetSemanticSlot(0, u"place thing"); }, {9, 20, 0, "thing"}},
        {"too many labels",
         [](UDEntryInOSS_EX& e) {
             // Eleven labels, one more than a slot takes; the report's text carries the limit,
             // "10".
             e.SetSemanticSlot(0, u"abstract action animate artifact business cognition communication document "
                                  u"entity food human");
         },
         {9, 21, 0, "10"}},
        {"unused semantic slot", [](UDEntryInOSS_EX& e) { e.SetSemanticSlot(2, u"place"); }, {9, 19, 2, ""}},
        {"unused inflection", [](UDEntryInOSS_EX& e) { e.SetSourceInflection(3, u"x"); }, {8, 18, 3, ""}},
        {"adverb with pattern",
         [](UDEntryInOSS_EX& e) {
             e.SetGrossPOS(2);
             e.SetTranslationInflectionPattern(u"\u306f\u3084\u304f");
         },
         {11, 22, 0, ""}},
        {"pattern not a candidate",
         [](UDEntryInOSS_EX& e) {
             // The entry is valid until the next line shortens the pattern to the bare stem, which
             // is no inflected form of the translation.
             e = Verb(5, u"eat");
             e.SetTranslationInflectionPattern(u"\u305f\u3079");
         },
         {11, 23, 0, ""}},
        {"verb ending unknown", [](UDEntryInOSS_EX& e) { e = Verb(5, u"eat", u"\u305f\u3079"); }, {10, 10, 0, ""}},
        {"one-word base of subtype 3", [](UDEntryInOSS_EX& e) { e = Verb(3, u"give"); }, {8, 3, 0, ""}},
        {"postposition on intransitive",
         [](UDEntryInOSS_EX& e) {
             // Index 1 is filled while index 0 stays empty, and the report points at index 1.
             e = Verb(5, u"eat");
             e.SetPostposition(1, u"\u306b");
         },
         {12, 14, 1, ""}},
    };
    for (const Case& c : cases) {
        UDEntryInOSS_EX entry = Noun();
        c.change(entry);
        bool ok = true;
        std::vector<Report> reports = Check(entry, &ok);
        EXPECT_FALSE(ok) << c.name;
        // Looks for the expected report among all of them, since one change may break more than
        // one rule.
        EXPECT_TRUE(Has(reports, c.expected)) << c.name << ": " << ::testing::PrintToString(reports);
    }
}

TEST(UDEntryCheckTest, ParticleWords) {
    UDEntryInOSS_EX three = Verb(3, u"give up");
    three.SetPostposition(0, u"\u3092");
    // The base has the particle "up" and this form has "in". The mismatch is reported on
    // inflection 1 and is the only report, as the postposition is filled.
    three.SetSourceInflection(1, u"gave in");
    EXPECT_EQ(Check(three), (std::vector<Report>{{8, 2, 1, ""}}));

    UDEntryInOSS_EX four = Verb(4, u"put up with");
    four.SetPostposition(0, u"\u3092");
    four.SetPostposition(1, u"\u306b");
    // Subtype 4 carries two particles, "up" and "with"; this form has lost "up", so it no longer
    // agrees with the base.
    four.SetSourceInflection(1, u"put with");
    EXPECT_EQ(Check(four), (std::vector<Report>{{8, 2, 1, ""}}));

    UDEntryInOSS_EX adjective;
    adjective.SetGrossPOS(1);
    adjective.SetAdjectiveSubtype(2);
    adjective.SetTranslation(u"\u9ad8\u3044");
    // With no source text at all, inflection 0 gets two reports: 7 for the missing text and 1 for
    // the base form of this subtype.
    std::vector<Report> reports = Check(adjective);
    EXPECT_TRUE(Has(reports, {8, 7, 0, ""}));
    EXPECT_TRUE(Has(reports, {8, 1, 0, ""}));
}

TEST(UDEntryCheckTest, PassedCheckIsKept) {
    UDEntryInOSS_EX entry = Noun();
    Recorder recorder;
    EXPECT_TRUE(entry.Check(&recorder));
    EXPECT_TRUE(entry.IsValidated() && entry.IsValid());
    EXPECT_TRUE(entry.Check(&recorder));
    // An edit must drop the remembered pass, or the next Check would accept the empty translation.
    entry.SetTranslation(u"");
    EXPECT_FALSE(entry.Check(&recorder));
    // The passing checks reported nothing, so this counts the reports of one failed check.
    std::size_t once = recorder.reports.size();
    EXPECT_FALSE(entry.Check(&recorder));
    // A failure is not remembered: the second call checks again and repeats the same reports,
    // doubling the count.
    EXPECT_EQ(recorder.reports.size(), 2 * once);
    // The callback is optional; without it only the result is given.
    EXPECT_FALSE(entry.Check(nullptr));
}

}  // namespace
}  // namespace mv
