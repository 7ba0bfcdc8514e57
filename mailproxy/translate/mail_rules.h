#pragma once
// The user's selection rules: conditions on a mail, rules that combine up to
// three of them, and the rule list read from the stored rule text. Texts are
// Shift_JIS bytes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mailproxy/mail/email2.h"

namespace mv::mail {

class RuleTextReader;
class RuleTextWriter;

// Type ids of the condition classes, as the rule text stores them.
enum MailRuleType : int {
    kWordContainSubjectRule = 0,
    kUserContainFromRule = 1,
    kWordContainMessageRule = 2,
    kContentTypeMessageRule = 3,
    kCharsetMessageRule = 4,
    kMailSizeRule = 5,
    kPriorityMessageRule = 6,
    kUserContainToRule = 7,
    kUserContainCcRule = 8,
};

// Base of all conditions.
class MailRule {
public:
    explicit MailRule(int type) : m_type(type) {}
    virtual ~MailRule() = default;
    MailRule(const MailRule&) = delete;
    MailRule& operator=(const MailRule&) = delete;

    virtual bool Match(const EMail2& mail) const = 0;
    // The "MailRule" block: "{", type id, "}".
    virtual bool Read(RuleTextReader& in);
    virtual bool Write(RuleTextWriter& out) const;
    virtual bool IsComplete() const = 0;

    // Address utilities for rule editors; matching never uses them.
    // "Name <a@b>" or "a@b (Name)" or a bare address → the address.
    virtual bool ExtractAddress(std::string_view text, std::string& address) const;
    virtual bool ExtractAddressList(std::string_view text, std::vector<std::string>& addresses) const;
    // The part after the at sign of the address.
    virtual bool ExtractDomain(std::string_view text, std::string& domain) const;
    virtual bool ExtractDomainList(std::string_view text, std::vector<std::string>& domains) const;
    // Pieces between commas, trimmed, empty ones dropped.
    virtual bool SplitList(std::string_view text, std::vector<std::string>& pieces) const;

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }

protected:
    bool ReadBase(RuleTextReader& in);
    bool WriteBase(RuleTextWriter& out) const;

    int m_type;
};

// Base of the conditions that look for a word.
class WordRule : public MailRule {
public:
    explicit WordRule(int type) : MailRule(type) {}

    // "{", the MailRule block, word length, word, mode, match case, match width, "}".
    bool Read(RuleTextReader& in) override;
    bool Write(RuleTextWriter& out) const override;
    bool IsComplete() const override { return !m_word.empty() && m_mode != 0; }

    void SetWord(std::string word) { m_word = std::move(word); }
    const std::string& GetWord() const { return m_word; }
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    bool GetMatchCase() const { return m_matchCase; }
    void SetMatchCase(bool flag) { m_matchCase = flag; }
    bool GetMatchWidth() const { return m_matchWidth; }
    void SetMatchWidth(bool flag) { m_matchWidth = flag; }
    // Modes: 1 contains, 2 does not contain, 3 equals, 4 differs, 5 begins
    // with, 6 ends with; others never match.
    bool MatchText(std::string_view text) const;

protected:
    // The word condition's own block around the WordRule block.
    bool ReadWordCondition(RuleTextReader& in);
    bool WriteWordCondition(RuleTextWriter& out, const char* keyword) const;

    std::string m_word;
    int m_mode = 0;
    bool m_matchCase = true;
    bool m_matchWidth = true;
};

// The decoded Subject contains (or …) the word.
class WordContainSubjectRule : public WordRule {
public:
    WordContainSubjectRule() : WordRule(kWordContainSubjectRule) {}
    bool Match(const EMail2& mail) const override;
    bool Read(RuleTextReader& in) override { return ReadWordCondition(in); }
    bool Write(RuleTextWriter& out) const override { return WriteWordCondition(out, "WordContainSubjectRule"); }
};

class UserContainFromRule : public WordRule {
public:
    UserContainFromRule() : WordRule(kUserContainFromRule) {}
    bool Match(const EMail2& mail) const override;
    bool Read(RuleTextReader& in) override { return ReadWordCondition(in); }
    bool Write(RuleTextWriter& out) const override { return WriteWordCondition(out, "UserContainFromRule"); }
};

// Some line of the decoded body.
class WordContainMessageRule : public WordRule {
public:
    WordContainMessageRule() : WordRule(kWordContainMessageRule) {}
    bool Match(const EMail2& mail) const override;
    bool Read(RuleTextReader& in) override { return ReadWordCondition(in); }
    bool Write(RuleTextWriter& out) const override { return WriteWordCondition(out, "WordContainMessageRule"); }
};

class UserContainToRule : public WordRule {
public:
    UserContainToRule() : WordRule(kUserContainToRule) {}
    bool Match(const EMail2& mail) const override;
    bool Read(RuleTextReader& in) override { return ReadWordCondition(in); }
    bool Write(RuleTextWriter& out) const override { return WriteWordCondition(out, "UserContainToRule"); }
};

class UserContainCcRule : public WordRule {
public:
    UserContainCcRule() : WordRule(kUserContainCcRule) {}
    bool Match(const EMail2& mail) const override;
    bool Read(RuleTextReader& in) override { return ReadWordCondition(in); }
    bool Write(RuleTextWriter& out) const override { return WriteWordCondition(out, "UserContainCcRule"); }
};

// Base of the conditions that compare a number: mode 1 equal (size: greater),
// mode 2 not equal (size: less).
class ValueRule : public MailRule {
public:
    ValueRule(int type, int value) : MailRule(type), m_value(value) {}
    // Keyword, "{", the MailRule block, mode, value, "}".
    bool Read(RuleTextReader& in) override;
    bool Write(RuleTextWriter& out) const override;
    bool IsComplete() const override { return m_mode != 0 && m_value != 0; }

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }

protected:
    virtual const char* Keyword() const = 0;

    int m_mode = 0;
    int m_value;
};

// The content kind of the mail's top-level Content-Type (1 text/plain, 4 multipart/mixed).
class ContentTypeMessageRule : public ValueRule {
public:
    ContentTypeMessageRule() : ValueRule(kContentTypeMessageRule, 0) {}
    bool Match(const EMail2& mail) const override;

private:
    const char* Keyword() const override { return "ContentTypeMessageRule"; }
    int m_reserved = 0;  // stored by nothing, kept for the layout
};

// The charset kind (1 ISO-2022-JP, 2 ISO-8859-1, 3 US-ASCII, 4 Shift_JIS).
class CharsetMessageRule : public ValueRule {
public:
    CharsetMessageRule() : ValueRule(kCharsetMessageRule, 0) {}
    bool Match(const EMail2& mail) const override;

private:
    const char* Keyword() const override { return "CharsetMessageRule"; }
};

// The mail's size in bytes.
class MailSizeRule : public ValueRule {
public:
    MailSizeRule() : ValueRule(kMailSizeRule, 50) {}
    bool Match(const EMail2& mail) const override;
    bool IsComplete() const override { return m_mode != 0; }

private:
    const char* Keyword() const override { return "MailSizeRule"; }
};

// The level of X-Priority (1 highest … 5 lowest).
class PriorityMessageRule : public ValueRule {
public:
    PriorityMessageRule() : ValueRule(kPriorityMessageRule, 0) {}
    bool Match(const EMail2& mail) const override;

private:
    const char* Keyword() const override { return "PriorityMessageRule"; }
};

// Up to three conditions, all (combine mode 1) or any (2) of which must hold.
class Rule {
public:
    Rule() = default;
    Rule(const Rule&) = delete;
    Rule& operator=(const Rule&) = delete;
    ~Rule() { Clear(); }

    bool Match(const EMail2& mail) const;
    // The block after the keyword "Rule".
    bool Read(RuleTextReader& in);
    bool Write(RuleTextWriter& out) const;
    void Clear();
    bool GetMatchCase() const { return m_matchCase; }
    // Also hands the flag to each word condition.
    void SetMatchCase(bool flag);
    bool GetMatchWidth() const { return m_matchWidth; }
    void SetMatchWidth(bool flag);
    // A new condition for a keyword of the rule text, none for another word.
    static std::unique_ptr<MailRule> CreateCondition(std::string_view keyword);
    std::unique_ptr<MailRule> ReadCondition(RuleTextReader& in);

    std::string m_name;
    int m_mode = 1;
    bool m_matchCase = true;
    bool m_matchWidth = true;
    std::unique_ptr<MailRule> m_conditions[3];
};

class MailRuleList {
public:
    MailRuleList() = default;
    MailRuleList(const MailRuleList&) = delete;
    MailRuleList& operator=(const MailRuleList&) = delete;
    ~MailRuleList() { Clear(); }

    // True when some rule matches; the first match ends the search.
    bool MatchAny(const EMail2& mail) const;
    // True when the whole text was read; the rules read before an error stay.
    bool Parse(std::string_view text);
    void Write(std::string& text) const;
    void Clear() { m_rules.clear(); }

    std::vector<std::unique_ptr<Rule>> m_rules;
};

}  // namespace mv::mail
