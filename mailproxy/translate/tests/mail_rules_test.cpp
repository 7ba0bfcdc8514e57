/*
 * Checks single conditions, then rules that combine them and lists of rules, against mails built
 * from literal header and body lines. Two small helpers set up the conditions, and a table runs
 * header conditions through Match on a fresh mail each. The later tests cover size and body text,
 * the combining of slots, the passing on of flags, and the address helpers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mailproxy/translate/mail_rules.h"
#include "mailproxy/translate/tests/mail_samples.h"
#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

using mv::testing::Sjis;
using testing::MailFrom;

// Takes the rule over and gives it back set up; unless told otherwise, case and character width
// must match.
std::unique_ptr<WordRule> Word(std::unique_ptr<WordRule> rule, const std::string& word, int mode, bool matchCase = true,
                               bool matchWidth = true) {
    rule->SetWord(word);
    rule->SetMode(mode);
    rule->SetMatchCase(matchCase);
    rule->SetMatchWidth(matchWidth);
    return rule;
}

template <class T>
std::unique_ptr<T> Value(int mode, int value) {
    auto rule = std::make_unique<T>();
    rule->SetMode(mode);
    rule->SetValue(value);
    return rule;
}

// The condition is a function that makes the rule, so a rule is built only when its case runs and
// fits in one table row.
struct ConditionCase {
    const char* what;
    std::function<std::unique_ptr<MailRule>()> condition;
    Lines headers;
    bool expected;
};

TEST(MailRulesTest, Conditions) {
    // The inner lambda copies the arguments, because it runs only in the loop below, when the
    // outer call's parameters are gone.
    const auto subject = [](const std::string& word, int mode, bool matchCase = true, bool matchWidth = true) {
        return [=] { return std::unique_ptr<MailRule>(Word(std::make_unique<WordContainSubjectRule>(), word, mode, matchCase, matchWidth)); };
    };
    const auto priority = [](int value) { return [=] { return std::unique_ptr<MailRule>(Value<PriorityMessageRule>(1, value)); }; };
    // A Subject or X-Priority that occurs twice does not match. A missing header fails even in
    // mode 2, which otherwise holds when the word is absent ("abc" against "xyz"). Modes 0 and 7
    // do not match. In mode 6 "abc" matches "abcabc", where its first place is not the one at the
    // end. Priority words can stand for two numbers: high answers to 1 and 2, low to 4 and 5,
    // while "Urgent" does not count as 1. Content type 0 fails even in mode 2.
    const ConditionCase cases[] = {
        {"contains", subject("abc", 1), {"Subject: xxabcxx"}, true},
        {"two Subject headers", subject("abc", 1), {"Subject: abc", "Subject: abc"}, false},
        {"no Subject", subject("abc", 2), {"From: a@b"}, false},
        {"case differs", subject("ABC", 1), {"Subject: abc"}, false},
        {"full-width case ignored", subject(Sjis("ＡＢＣ"), 1, false), {"Subject: " + Sjis("ａｂｃ")}, true},
        {"width ignored", subject("ABC", 1, true, false), {"Subject: " + Sjis("ＡＢＣ")}, true},
        {"width kept", subject("ABC", 1), {"Subject: " + Sjis("ＡＢＣ")}, false},
        {"encoded subject", subject("Hello", 3), {"Subject: =?ISO-8859-1?Q?Hello?="}, true},
        {"mode 2", subject("abc", 2), {"Subject: xyz"}, true},
        {"mode 4", subject("abc", 4), {"Subject: abc"}, false},
        {"mode 5", subject("ab", 5), {"Subject: abc"}, true},
        {"mode 6", subject("abc", 6), {"Subject: abcabc"}, true},
        {"mode 6 longer word", subject("xabc", 6), {"Subject: abc"}, false},
        {"mode 0", subject("abc", 0), {"Subject: abc"}, false},
        {"mode 7", subject("abc", 7), {"Subject: abc"}, false},
        {"From decoded", [] { return std::unique_ptr<MailRule>(Word(std::make_unique<UserContainFromRule>(), "boss@", 1)); },
         {"From: Boss <boss@example.com>"}, true},
        {"To whole list", [] { return std::unique_ptr<MailRule>(Word(std::make_unique<UserContainToRule>(), "a@x, b@y", 3)); },
         {"To: a@x, b@y"}, true},
        {"Cc missing", [] { return std::unique_ptr<MailRule>(Word(std::make_unique<UserContainCcRule>(), "a", 2)); },
         {"To: a"}, false},
        {"priority digit", priority(3), {"X-Priority: 3 (Normal)"}, true},
        {"high is 1", priority(1), {"X-Priority: high"}, true},
        {"high is 2", priority(2), {"X-Priority: high"}, true},
        {"high is not 3", priority(3), {"X-Priority: high"}, false},
        {"normal", priority(3), {"X-Priority: NORMAL"}, true},
        {"low is 4", priority(4), {"X-Priority: Low"}, true},
        {"low is 5", priority(5), {"X-Priority: Low"}, true},
        {"urgent", priority(1), {"X-Priority: Urgent"}, false},
        {"blank priority", priority(1), {"X-Priority:  "}, false},
        {"two priorities", priority(1), {"X-Priority: 1", "X-Priority: 1"}, false},
        {"content type", [] { return std::unique_ptr<MailRule>(Value<ContentTypeMessageRule>(1, 1)); },
         {"Content-Type: text/plain"}, true},
        {"content type not", [] { return std::unique_ptr<MailRule>(Value<ContentTypeMessageRule>(2, 1)); },
         {"Content-Type: text/plain"}, false},
        {"content type 0", [] { return std::unique_ptr<MailRule>(Value<ContentTypeMessageRule>(2, 0)); },
         {"Content-Type: text/plain"}, false},
        {"charset", [] { return std::unique_ptr<MailRule>(Value<CharsetMessageRule>(1, 4)); },
         {"Content-Type: text/plain; charset=Shift_JIS"}, true},
        {"charset other mode", [] { return std::unique_ptr<MailRule>(Value<CharsetMessageRule>(3, 4)); },
         {"Content-Type: text/plain; charset=Shift_JIS"}, false},
    };
    for (const ConditionCase& c : cases) {
        const EMail2 mail = MailFrom(c.headers, {"body"});
        EXPECT_EQ(c.expected, c.condition()->Match(mail)) << c.what;
    }
}

TEST(MailRulesTest, SizeAndBodyConditions) {
    const EMail2 small = MailFrom({"Subject: s"}, {"hi"});
    const EMail2 large = MailFrom({"Subject: s"}, {std::string(60, 'a'), "free offer inside"});
    // The texts built are 18 and 95 bytes long, one on each side of the 50 used below; the
    // assertion makes sure that m_size agrees for the small one.
    ASSERT_LE(small.m_size, 50);
    // Mode 1 holds above the value and mode 2 below it; mode 0 does not match even the large mail.
    EXPECT_FALSE(Value<MailSizeRule>(1, 50)->Match(small));
    EXPECT_TRUE(Value<MailSizeRule>(1, 50)->Match(large));
    EXPECT_TRUE(Value<MailSizeRule>(2, 50)->Match(small));
    EXPECT_FALSE(Value<MailSizeRule>(0, 50)->Match(large));

    EXPECT_TRUE(Word(std::make_unique<WordContainMessageRule>(), "offer", 1)->Match(large));
    const EMail2 split = MailFrom({"Subject: s"}, {"free", "offer"});
    EXPECT_FALSE(Word(std::make_unique<WordContainMessageRule>(), "free offer", 1)->Match(split))
        << "a word across two lines";
    // The encoded line has no space in it, so a match on "free offer" can only come from the
    // decoded text.
    const EMail2 encoded =
        MailFrom({"Content-Type: text/plain", "Content-Transfer-Encoding: base64"}, {"ZnJlZSBvZmZlcg=="});
    EXPECT_TRUE(Word(std::make_unique<WordContainMessageRule>(), "free offer", 1)->Match(encoded));
}

TEST(MailRulesTest, RulesCombineConditions) {
    // The flags choose whether each condition holds: the subject below contains "abc" but not
    // "zzz", and its mail of 22 bytes is under 100000 but not under 1.
    const auto rule = [](int mode, bool subjectHolds, bool sizeHolds) {
        auto r = std::make_unique<Rule>();
        r->m_mode = mode;
        r->m_conditions[0] = Word(std::make_unique<WordContainSubjectRule>(), subjectHolds ? "abc" : "zzz", 1);
        r->m_conditions[1] = Value<MailSizeRule>(2, sizeHolds ? 100000 : 1);
        return r;
    };
    const EMail2 mail = MailFrom({"Subject: abc"}, {"text"});
    // Mode 1 needs both conditions, mode 2 either one; mode 3 fails even when both hold.
    EXPECT_TRUE(rule(1, true, true)->Match(mail));
    EXPECT_FALSE(rule(1, true, false)->Match(mail));
    EXPECT_FALSE(rule(1, false, true)->Match(mail));
    EXPECT_TRUE(rule(2, false, true)->Match(mail));
    EXPECT_TRUE(rule(2, true, false)->Match(mail));
    EXPECT_FALSE(rule(2, false, false)->Match(mail));
    EXPECT_FALSE(rule(3, true, true)->Match(mail)) << "another combine mode";

    // The failing size condition moves to the third slot and leaves the second null. In mode 1 it
    // would make the rule fail, so the match shows that a null second slot ends the evaluation.
    auto gap = rule(1, true, false);
    gap->m_conditions[2] = std::move(gap->m_conditions[1]);
    EXPECT_TRUE(gap->Match(mail)) << "without a second condition the first decides alone";
    Rule empty;
    EXPECT_FALSE(empty.Match(mail));

    MailRuleList list;
    list.m_rules.push_back(rule(1, false, true));
    EXPECT_FALSE(list.MatchAny(mail));
    // The failing rule stays in front, so the match shows that the list goes on to later rules.
    list.m_rules.push_back(rule(2, false, true));
    EXPECT_TRUE(list.MatchAny(mail));
}

TEST(MailRulesTest, RuleFlagsReachItsWordConditions) {
    Rule rule;
    rule.m_conditions[0] = Word(std::make_unique<WordContainSubjectRule>(), "abc", 1);
    rule.m_conditions[1] = Value<MailSizeRule>(1, 0);
    // The id now names a word rule, but the object is still a MailSizeRule. Passing on the flags
    // has to go by the object's class: a cast chosen by the id would reach for members it lacks.
    rule.m_conditions[1]->SetType(kWordContainSubjectRule);  // a type id a rule text may give
    rule.SetMatchCase(false);
    rule.SetMatchWidth(false);
    // Word left both flags true in this condition, so false can only have come through the rule.
    const auto& word = static_cast<const WordRule&>(*rule.m_conditions[0]);
    EXPECT_FALSE(word.GetMatchCase());
    EXPECT_FALSE(word.GetMatchWidth());
    EXPECT_FALSE(rule.GetMatchCase());
}

TEST(MailRulesTest, AddressUtilities) {
    const WordContainSubjectRule rule;
    std::string address;
    EXPECT_TRUE(rule.ExtractAddress("Taro <taro@example.jp>", address));
    EXPECT_EQ("taro@example.jp", address);
    EXPECT_TRUE(rule.ExtractAddress("taro@example.jp (Taro)", address));
    EXPECT_EQ("taro@example.jp", address);
    std::vector<std::string> domains;
    // "nobody" has no domain and is passed over; the call still succeeds.
    EXPECT_TRUE(rule.ExtractDomainList("a <x@one.jp>, y@two.jp, nobody", domains));
    EXPECT_EQ((std::vector<std::string>{"one.jp", "two.jp"}), domains);
}

}  // namespace
}  // namespace mv::mail
