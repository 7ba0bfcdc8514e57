/*
 * Turns stored rule text into condition objects, tests mails against them and writes them back in
 * the same layout. MailRuleList::Parse makes a Rule per "Rule" block; the rule reads its head,
 * then creates each condition from its keyword and lets it read its own block. All of them share
 * one reader, so each Read must consume exactly what the matching Write puts out, apart from the
 * leading keyword, which the caller has already taken. Matching runs the other way: the list asks
 * its rules, a rule combines the answers of its conditions, and word conditions end in MatchText.
 */
#include "mailproxy/translate/mail_rules.h"

#include <cctype>

#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/mail_text_coder.h"
#include "mailproxy/translate/rule_text.h"

namespace mv::mail {
namespace {

// The one value of a header; none, or two or more, is no match.
bool SingleHeaderValue(const EMail2& mail, std::string_view name, std::string& value) {
    // Callers return false when this fails, before they look at the mode. So "does not contain"
    // and "differs" don't match a mail that lacks the header either.
    std::vector<std::string> values;
    mail.FindHeader(name, values);
    if (values.size() != 1) return false;
    value = values[0];
    return true;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the end.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A word condition by its type id; the id comes from the rule text, so the
// class is checked too.
WordRule* AsWordCondition(MailRule* condition) {
    // Both tests are needed. ReadBase overwrites the type id with the one in the text, so a
    // MailSizeRule stored with id 0 passes the id test, and only the cast keeps it from being used
    // as a word condition.
    if (!condition) return nullptr;
    const int type = condition->GetType();
    if (type != kWordContainSubjectRule && type != kUserContainFromRule && type != kWordContainMessageRule &&
        type != kUserContainToRule && type != kUserContainCcRule)
        return nullptr;
    return dynamic_cast<WordRule*>(condition);
}

// Must stay a word that CreateCondition doesn't know: it reads back as an empty slot because no
// condition is created for it.
constexpr const char* kEmptyConditionWord = "NoRule";

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

}  // namespace

// ---------------------------------------------------------------- MailRule

bool MailRule::ReadBase(RuleTextReader& in) {
    // The caller has already consumed the "MailRule" keyword, which WriteBase does write.
    int type = 0;
    if (!in.TokenStartingWith('{') || !in.Integer(type) || !in.TokenStartingWith('}')) return false;
    m_type = type;
    return true;
}

bool MailRule::WriteBase(RuleTextWriter& out) const {
    out.Item("MailRule");
    out.Item("{");
    out.Integer(m_type);
    out.Item("}");
    return true;
}

bool MailRule::Read(RuleTextReader& in) { return ReadBase(in); }

bool MailRule::Write(RuleTextWriter& out) const { return WriteBase(out); }

// Angle brackets take precedence over a comment. In "Name <a@b>" the brackets stand at 5 and 9, so
// three bytes from 6 give "a@b". An opening bracket that is never closed fails. The only check on
// the address is that it has an at sign, and it may have been assigned even when the result is
// false.
bool MailRule::ExtractAddress(std::string_view text, std::string& address) const {
    const std::size_t open = text.find('<');
    if (open != std::string_view::npos) {
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) return false;
        address = Trim(text.substr(open + 1, close - open - 1));
    } else {
        const std::size_t comment = text.find('(');
        // Without a comment the position is npos, and substr then takes the whole text.
        address = Trim(text.substr(0, comment));
    }
    return address.find('@') != std::string::npos;
}

// Addresses are appended to what the vector holds. Pieces without an address are skipped, and one
// good piece is enough for true.
bool MailRule::ExtractAddressList(std::string_view text, std::vector<std::string>& addresses) const {
    std::vector<std::string> pieces;
    SplitList(text, pieces);
    bool any = false;
    for (const std::string& piece : pieces) {
        std::string address;
        if (ExtractAddress(piece, address)) {
            addresses.push_back(address);
            any = true;
        }
    }
    return any;
}

bool MailRule::ExtractDomain(std::string_view text, std::string& domain) const {
    std::string address;
    if (!ExtractAddress(text, address)) return false;
    // ExtractAddress succeeded, so an at sign is there and find can't return npos. The first one
    // counts; "a@" leaves an empty domain and fails.
    domain = address.substr(address.find('@') + 1);
    return !domain.empty();
}

bool MailRule::ExtractDomainList(std::string_view text, std::vector<std::string>& domains) const {
    std::vector<std::string> pieces;
    SplitList(text, pieces);
    bool any = false;
    for (const std::string& piece : pieces) {
        std::string domain;
        if (ExtractDomain(piece, domain)) {
            domains.push_back(domain);
            any = true;
        }
    }
    return any;
}

bool MailRule::SplitList(std::string_view text, std::vector<std::string>& pieces) const {
    std::size_t start = 0;
    // The bound includes the size so that the last piece, which has no comma after it, is handled
    // too; start then becomes size + 1 and ends the loop. "a,,b" gives "a" and "b", and an empty
    // text gives nothing and false.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string piece = Trim(text.substr(start, comma - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = comma + 1;
    }
    return !pieces.empty();
}

// ---------------------------------------------------------------- WordRule

bool WordRule::MatchText(std::string_view text) const {
    if (m_mode == 0) return false;
    std::string subject(text);
    std::string word(m_word);
    if (!m_matchCase) {
        subject = ToUpperSJIS(subject);
        word = ToUpperSJIS(word);
    }
    if (!m_matchWidth) {
        subject = ToFullWidth(subject);
        word = ToFullWidth(word);
    }
    switch (m_mode) {
        case 1: return subject.find(word) != std::string::npos;
        case 2: return subject.find(word) == std::string::npos;
        case 3: return subject == word;
        case 4: return subject != word;
        // compare clamps its count to the subject's length, so a subject shorter than the word is
        // no error and simply differs.
        case 5: return subject.compare(0, word.size(), word) == 0 && subject.size() >= word.size();
        case 6: return EndsWith(subject, word);
        default: return false;
    }
}

// Values go into locals first, so a block that breaks off leaves word, mode and flags as they
// were; the type id is stored by ReadBase as soon as its own block is complete.
bool WordRule::Read(RuleTextReader& in) {
    int length = 0;
    std::string word;
    int mode = 0;
    bool matchCase = true;
    bool matchWidth = true;
    if (!in.TokenStartingWith('{') || !in.Keyword("MailRule") || !ReadBase(in) || !in.Integer(length) ||
        !in.Word(length, word) || !in.Integer(mode) || !in.Flag(matchCase) || !in.Flag(matchWidth) ||
        !in.TokenStartingWith('}'))
        return false;
    m_word = std::move(word);
    m_mode = mode;
    m_matchCase = matchCase;
    m_matchWidth = matchWidth;
    return true;
}

bool WordRule::Write(RuleTextWriter& out) const {
    out.Item("WordRule");
    out.Item("{");
    WriteBase(out);
    // The length in bytes lets the word hold blanks and line ends. The word "a b" is written as 3,
    // a line end, the three bytes and another line end; the reader skips the first line end and
    // takes exactly three bytes.
    out.Integer(static_cast<int>(m_word.size()));
    out.Item(m_word);
    out.Integer(m_mode);
    out.Flag(m_matchCase);
    out.Flag(m_matchWidth);
    out.Item("}");
    return true;
}

bool WordRule::ReadWordCondition(RuleTextReader& in) {
    // The qualified call is essential: the conditions override Read to call this method, so a
    // virtual call would recurse without end. The same holds for Write below.
    return in.TokenStartingWith('{') && in.Keyword("WordRule") && WordRule::Read(in) && in.TokenStartingWith('}');
}

bool WordRule::WriteWordCondition(RuleTextWriter& out, const char* keyword) const {
    out.Item(keyword);
    out.Item("{");
    WordRule::Write(out);
    out.Item("}");
    return true;
}

bool WordContainSubjectRule::Match(const EMail2& mail) const {
    std::string value;
    if (!SingleHeaderValue(mail, "Subject", value)) return false;
    std::string decoded;
    // A Subject that can't be decoded is no match, whereas From falls back to the raw header value
    // and To and Cc are compared undecoded.
    if (!MailTextCoder().DecodeHeaderText(value, decoded)) return false;
    return MatchText(decoded);
}

bool UserContainFromRule::Match(const EMail2& mail) const {
    std::string value;
    if (!SingleHeaderValue(mail, "From", value)) return false;
    std::string decoded;
    if (!MailTextCoder().DecodeHeaderText(value, decoded)) decoded = value;
    return MatchText(decoded);
}

bool UserContainToRule::Match(const EMail2& mail) const {
    std::string value;
    return SingleHeaderValue(mail, "To", value) && MatchText(value);
}

bool UserContainCcRule::Match(const EMail2& mail) const {
    std::string value;
    return SingleHeaderValue(mail, "Cc", value) && MatchText(value);
}

bool WordContainMessageRule::Match(const EMail2& mail) const {
    Lines lines;
    if (!MailTextCoder().DecodeBodyLines(mail, lines)) return false;
    // The mode is applied to each line by itself, so a word broken across two lines isn't found,
    // and a body without lines doesn't match.
    for (const std::string& line : lines)
        if (MatchText(line)) return true;
    return false;
}

// ---------------------------------------------------------------- value conditions

bool ValueRule::Read(RuleTextReader& in) {
    int mode = 0;
    int value = 0;
    if (!in.TokenStartingWith('{') || !in.Keyword("MailRule") || !ReadBase(in) || !in.Integer(mode) ||
        !in.Integer(value) || !in.TokenStartingWith('}'))
        return false;
    m_mode = mode;
    m_value = value;
    return true;
}

bool ValueRule::Write(RuleTextWriter& out) const {
    // The derived class supplies the keyword by which CreateCondition finds the same class again
    // on reading.
    out.Item(Keyword());
    out.Item("{");
    WriteBase(out);
    out.Integer(m_mode);
    out.Integer(m_value);
    out.Item("}");
    return true;
}

bool ContentTypeMessageRule::Match(const EMail2& mail) const {
    // Zero means that no kind is chosen. Without this test mode 2 would match every mail of a
    // nonzero kind.
    if (m_value == 0) return false;
    if (m_mode == 1) return mail.m_kind == m_value;
    if (m_mode == 2) return mail.m_kind != m_value;
    return false;
}

bool CharsetMessageRule::Match(const EMail2& mail) const {
    if (m_value == 0) return false;
    if (m_mode == 1) return mail.m_charset == m_value;
    if (m_mode == 2) return mail.m_charset != m_value;
    return false;
}

bool MailSizeRule::Match(const EMail2& mail) const {
    // Both comparisons are strict: with the value 50, a size of 51 matches mode 1, 49 matches mode
    // 2 and 50 matches neither.
    if (m_mode == 1) return mail.m_size > m_value;
    if (m_mode == 2) return mail.m_size < m_value;
    return false;
}

bool PriorityMessageRule::Match(const EMail2& mail) const {
    std::string value;
    if (!SingleHeaderValue(mail, "X-Priority", value)) return false;
    // Also ensures that value has a first character for the test below.
    if (Trim(value).empty()) return false;
    int level = 0;
    // Only the first character counts, so "1 (Highest)" is level 1.
    if (value[0] >= '1' && value[0] <= '5') {
        level = value[0] - '0';
    } else if (EqualsIgnoreCase(value, "High")) {
        // The words are coarser than the digits, so each end covers two levels: "High" satisfies a
        // rule for 1 or 2, and "Low" one for 4 or 5.
        level = m_value == 2 ? 2 : 1;
    } else if (EqualsIgnoreCase(value, "Normal")) {
        level = 3;
    } else if (EqualsIgnoreCase(value, "Low")) {
        level = m_value == 4 ? 4 : 5;
    } else {
        return false;
    }
    return level == m_value;
}

// ---------------------------------------------------------------- Rule

bool Rule::Match(const EMail2& mail) const {
    // The first slot is required. With the second slot empty, the first condition decides alone,
    // whatever the combine mode. A missing third condition is left out of both combinations: in
    // mode 1, true and true with no third gives true.
    if (!m_conditions[0]) return false;
    bool results[3] = {};
    for (int i = 0; i < 3; ++i)
        if (m_conditions[i]) results[i] = m_conditions[i]->Match(mail);
    if (!m_conditions[1]) return results[0];
    const bool third = m_conditions[2] != nullptr;
    if (m_mode == 1) return results[0] && results[1] && (!third || results[2]);
    if (m_mode == 2) return results[0] || results[1] || (third && results[2]);
    return false;
}

void Rule::Clear() {
    for (auto& condition : m_conditions) condition.reset();
    // A new rule starts with mode 1, a cleared one with 0, which matches nothing once two
    // conditions are set. Name and flags stay.
    m_mode = 0;
}

// Overwrites the flag of each word condition. Read doesn't do this: there the conditions keep the
// flags of their own blocks.
void Rule::SetMatchCase(bool flag) {
    m_matchCase = flag;
    for (auto& condition : m_conditions)
        if (WordRule* word = AsWordCondition(condition.get())) word->SetMatchCase(flag);
}

void Rule::SetMatchWidth(bool flag) {
    m_matchWidth = flag;
    for (auto& condition : m_conditions)
        if (WordRule* word = AsWordCondition(condition.get())) word->SetMatchWidth(flag);
}

std::unique_ptr<MailRule> Rule::CreateCondition(std::string_view keyword) {
    if (keyword == "WordContainSubjectRule") return std::make_unique<WordContainSubjectRule>();
    if (keyword == "UserContainFromRule") return std::make_unique<UserContainFromRule>();
    if (keyword == "WordContainMessageRule") return std::make_unique<WordContainMessageRule>();
    if (keyword == "ContentTypeMessageRule") return std::make_unique<ContentTypeMessageRule>();
    if (keyword == "CharsetMessageRule") return std::make_unique<CharsetMessageRule>();
    if (keyword == "MailSizeRule") return std::make_unique<MailSizeRule>();
    if (keyword == "PriorityMessageRule") return std::make_unique<PriorityMessageRule>();
    if (keyword == "UserContainToRule") return std::make_unique<UserContainToRule>();
    if (keyword == "UserContainCcRule") return std::make_unique<UserContainCcRule>();
    return nullptr;
}

std::unique_ptr<MailRule> Rule::ReadCondition(RuleTextReader& in) {
    std::string keyword;
    if (!in.Token(keyword)) return nullptr;
    // An unknown keyword gives null without failing the reader, so the slot stays empty and
    // reading goes on with the next token.
    std::unique_ptr<MailRule> condition = CreateCondition(keyword);
    // A condition that fails to read leaves the reader failed; the closing
    // check of the rule then fails.
    if (condition) condition->Read(in);
    return condition;
}

bool Rule::Read(RuleTextReader& in) {
    int mode = 0;
    std::string name;
    int count = 0;
    // The name is one token, so it must be non-empty and free of white space to read back.
    if (!in.TokenStartingWith('{') || !in.Integer(mode) || !in.Token(name) || !in.Flag(m_matchCase) ||
        !in.Flag(m_matchWidth) || !in.Integer(count))
        return false;
    m_mode = mode;
    m_name = std::move(name);
    // At most three conditions are read, and none for a count of zero or less. If the text holds a
    // fourth, its keyword stands where the closing brace is expected and the rule fails.
    for (int i = 0; i < 3 && count > i; ++i) m_conditions[i] = ReadCondition(in);
    return in.TokenStartingWith('}');
}

bool Rule::Write(RuleTextWriter& out) const {
    out.Item("Rule");
    out.Item("{");
    out.Integer(m_mode);
    out.Item(m_name);
    out.Flag(m_matchCase);
    out.Flag(m_matchWidth);
    // The count is the highest filled slot plus one, not the number of conditions: with slots 0
    // and 2 filled it is 3, and slot 1 is written as the empty word.
    const int count = m_conditions[2] ? 3 : m_conditions[1] ? 2 : m_conditions[0] ? 1 : 0;
    out.Integer(count);
    // An empty slot below the count is written as a word that names no
    // condition, so that the text reads back with the same slots.
    for (int i = 0; i < count; ++i) {
        if (m_conditions[i]) {
            m_conditions[i]->Write(out);
        } else {
            out.Item(kEmptyConditionWord);
        }
    }
    out.Item("}");
    return true;
}

// ---------------------------------------------------------------- MailRuleList

bool MailRuleList::MatchAny(const EMail2& mail) const {
    for (const auto& rule : m_rules)
        if (rule->Match(mail)) return true;
    return false;
}

bool MailRuleList::Parse(std::string_view text) {
    // An empty or blank text therefore yields an empty list and true.
    Clear();
    RuleTextReader in(text);
    while (!in.AtEnd()) {
        if (!in.Keyword("Rule")) return false;
        auto rule = std::make_unique<Rule>();
        // The rule that fails is dropped; only rules read to their closing brace enter the list.
        if (!rule->Read(in)) return false;
        m_rules.push_back(std::move(rule));
    }
    return !in.Failed();
}

void MailRuleList::Write(std::string& text) const {
    // The writer appends, so the caller passes an empty string to get the rules alone.
    RuleTextWriter out(text);
    for (const auto& rule : m_rules) rule->Write(out);
}

}  // namespace mv::mail
