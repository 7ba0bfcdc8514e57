/*
 * Checks the line-by-line text form of mail rules in both directions. Parse fills a MailRuleList
 * from text, MatchAny tries the rules that were read against small mails, and Write turns a list
 * back into text that Parse must accept. One well-formed rule, kExample, is the base that several
 * tolerance cases cut, double or alter, so a change to it reaches those cases too.
 */
#include <gtest/gtest.h>

#include <string>

#include "mailproxy/translate/mail_rules.h"
#include "mailproxy/translate/tests/mail_samples.h"

namespace mv::mail {
namespace {

// Ends every item with a line feed, the last one too, so that two texts can be joined with + and
// still hold one item per line.
std::string Lines(std::initializer_list<const char*> items) {
    std::string text;
    for (const char* item : items) text += std::string(item) + "\n";
    return text;
}

// In order: mode 2, the name, the flags for case (0) and width (1), then the number of conditions,
// here 1. The condition nests three blocks, and the 5 before Hello is the length of that word.
const std::string kExample = Lines({"Rule", "{", "2", "subjects", "0", "1", "1", "WordContainSubjectRule", "{",
                                    "WordRule", "{", "MailRule", "{", "0", "}", "5", "Hello", "1", "0", "1", "}", "}",
                                    "}"});

TEST(RuleTextTest, TheStoredExampleChoosesSubjectsWithTheWord) {
    MailRuleList list;
    ASSERT_TRUE(list.Parse(kExample));
    ASSERT_EQ(1u, list.m_rules.size());
    const Rule& rule = *list.m_rules[0];
    EXPECT_EQ(2, rule.m_mode);
    EXPECT_EQ("subjects", rule.m_name);
    EXPECT_FALSE(rule.m_matchCase);
    EXPECT_TRUE(rule.m_matchWidth);
    EXPECT_TRUE(list.MatchAny(testing::MailFrom({"Subject: Oh, HELLO there"}, {"x"})));
    EXPECT_TRUE(list.MatchAny(testing::MailFrom({"Subject: hello"}, {"x"})));
    EXPECT_FALSE(list.MatchAny(testing::MailFrom({"Subject: goodbye"}, {"x"})));
}

TEST(RuleTextTest, ToleranceOfTheReader) {
    struct Case {
        const char* what;
        std::string text;
        bool result;
        std::size_t rules;
    };
    std::string brace = kExample;
    // The search text includes the mode 2, which pins the edit to the brace of Rule itself: its
    // line becomes {X.
    brace.replace(brace.find("{\n2"), 1, "{X");
    std::string unknown = kExample;
    // 22 is the length of the replaced name. The nested blocks after it stay, so the reader meets
    // them under a name it does not know.
    unknown.replace(unknown.find("WordContainSubjectRule"), 22, "Mystery");
    // The truncated case drops the last three characters: the final line feed, Rule's closing
    // brace and the line feed before it, so the rule is never closed. Text without any rule still
    // succeeds, with an empty list.
    const Case cases[] = {
        {"empty", "", true, 0},
        {"white space only", " \n\t\r\n", true, 0},
        {"good rule then Foo", kExample + "Foo\n", false, 1},
        {"two rules", kExample + kExample, true, 2},
        {"brace with more", brace, true, 1},
        {"keyword case", "rule\n{\n", false, 0},
        {"truncated", kExample.substr(0, kExample.size() - 3), false, 0},
        {"unknown condition fails the closing check", unknown, false, 0},
        {"count above three", Lines({"Rule", "{", "1", "n", "1", "1", "4", "}"}), false, 0},
        {"flag 2", Lines({"Rule", "{", "1", "n", "2", "1", "0", "}"}), false, 0},
        {"no conditions", Lines({"Rule", "{", "1", "n", "1", "1", "0", "}"}), true, 1},
        {"overflowing number", Lines({"Rule", "{", "99999999999", "n", "1", "1", "0", "}"}), false, 0},
        {"word longer than the text", Lines({"Rule", "{", "1", "n", "1", "1", "1", "UserContainToRule", "{", "WordRule",
                                             "{", "MailRule", "{", "7", "}", "2000000000", "x"}),
         false, 0},
    };
    for (const Case& c : cases) {
        MailRuleList list;
        EXPECT_EQ(c.result, list.Parse(c.text)) << c.what;
        // The count matters on failure as well: a rule completed before the bad text stays in the
        // list, as with Foo, while the rule being read when Parse fails is not added.
        EXPECT_EQ(c.rules, list.m_rules.size()) << c.what;
    }
}

TEST(RuleTextTest, AWordIsReadByItsLength) {
    const std::string text = Lines({"Rule", "{", "1", "offers", "1", "1", "1", "WordContainMessageRule", "{", "WordRule",
                                    "{", "MailRule", "{", "2", "}", "10", "free offer", "1", "1", "1", "}", "}", "}"});
    MailRuleList list;
    ASSERT_TRUE(list.Parse(text));
    // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so this line also proves
    // that the condition is a WordRule.
    const auto& word = dynamic_cast<const WordRule&>(*list.m_rules.at(0)->m_conditions[0]);
    EXPECT_EQ("free offer", word.GetWord());
    EXPECT_TRUE(list.MatchAny(testing::MailFrom({"Subject: s"}, {"a free offer today"})));
}

TEST(RuleTextTest, WrittenRulesReadBackTheSame) {
    MailRuleList list;
    auto rule = std::make_unique<Rule>();
    rule->m_mode = 2;
    rule->m_name = "mixed";
    rule->m_matchCase = false;
    auto word = std::make_unique<UserContainFromRule>();
    // A reader that trims or splits at white space would lose the outer blanks or stop at the tab.
    word->SetWord(" boss\tof all ");
    word->SetMode(5);
    word->SetMatchWidth(false);
    rule->m_conditions[0] = std::move(word);
    auto size = std::make_unique<MailSizeRule>();
    size->SetMode(2);
    size->SetValue(-7);
    // Slot 1 stays empty between two filled ones, so the text has to carry the position of a
    // condition, not just how many there are.
    rule->m_conditions[2] = std::move(size);
    list.m_rules.push_back(std::move(rule));
    list.m_rules.push_back(std::make_unique<Rule>());
    list.m_rules.back()->m_name = "plain";  // an empty name cannot be read back

    std::string text;
    list.Write(text);
    MailRuleList again;
    ASSERT_TRUE(again.Parse(text)) << text;
    ASSERT_EQ(2u, again.m_rules.size());
    const Rule& read = *again.m_rules[0];
    EXPECT_EQ(2, read.m_mode);
    EXPECT_EQ("mixed", read.m_name);
    EXPECT_FALSE(read.m_matchCase);
    // Not set above, so true is the default of a new Rule carried through the text.
    EXPECT_TRUE(read.m_matchWidth);
    const auto& from = dynamic_cast<const UserContainFromRule&>(*read.m_conditions[0]);
    EXPECT_EQ(" boss\tof all ", from.GetWord());
    EXPECT_EQ(5, from.GetMode());
    EXPECT_TRUE(from.GetMatchCase());
    EXPECT_FALSE(from.GetMatchWidth());
    EXPECT_EQ(kUserContainFromRule, from.GetType());
    EXPECT_FALSE(read.m_conditions[1]) << "the empty slot stays empty";
    const auto& sizeRead = dynamic_cast<const MailSizeRule&>(*read.m_conditions[2]);
    EXPECT_EQ(2, sizeRead.GetMode());
    EXPECT_EQ(-7, sizeRead.GetValue());
    std::string again_text;
    again.Write(again_text);
    // Comparing the texts also covers what the checks above skip, such as the fields of the second
    // rule.
    EXPECT_EQ(text, again_text);
}

}  // namespace
}  // namespace mv::mail
