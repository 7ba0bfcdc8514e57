/*
 * Splits rule text into tokens, numbers and counted words, and writes items that split the same
 * way. The reader moves one position forward through the text and never back. Once a call fails,
 * the failed flag makes the later ones return false, so callers can chain reads and check at the
 * end. Word has to follow Integer directly, because it counts from the position just after the
 * digits.
 */
#include "mailproxy/translate/rule_text.h"

#include <limits>

namespace mv::mail {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void RuleTextReader::SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
}

bool RuleTextReader::AtEnd() {
    // False after an error too, so a loop that runs until the end must also stop on a failed read.
    if (failed_) return false;
    SkipSpace();
    return at_ == text_.size();
}

bool RuleTextReader::Token(std::string& token) {
    if (failed_) return false;
    SkipSpace();
    // Running out of text is an error here. A token that succeeds has at least one character,
    // which TokenStartingWith relies on.
    if (at_ == text_.size()) return Fail();
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
    token.assign(text_.substr(start, at_ - start));
    return true;
}

bool RuleTextReader::TokenStartingWith(char first) {
    std::string token;
    if (!Token(token)) return false;
    return token[0] == first || Fail();
}

bool RuleTextReader::Keyword(std::string_view word) {
    std::string token;
    if (!Token(token)) return false;
    return token == word || Fail();
}

bool RuleTextReader::Integer(int& value) {
    if (failed_) return false;
    SkipSpace();
    bool negative = false;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) negative = text_[at_++] == '-';
    if (at_ == text_.size() || text_[at_] < '0' || text_[at_] > '9') return Fail();
    long long number = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
        number = number * 10 + (text_[at_++] - '0');
        // Checked at each digit so that a long run can't overflow. The limit is one above the int
        // maximum to let -2147483648 through; a positive 2147483648 fails in the range check after
        // the loop.
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return Fail();
    }
    if (negative) number = -number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min()) return Fail();
    value = static_cast<int>(number);
    return true;
}

bool RuleTextReader::Flag(bool& flag) {
    int value = 0;
    if (!Integer(value)) return false;
    if (value != 0 && value != 1) return Fail();
    flag = value == 1;
    return true;
}

bool RuleTextReader::Word(int length, std::string& word) {
    if (failed_) return false;
    // White space isn't skipped, as it may belong to the word. Even an empty word needs the
    // separating character.
    if (length < 0 || at_ >= text_.size()) return Fail();
    ++at_;  // the line end after the length
    // Compared with what is left rather than by adding to the position, which avoids overflow.
    if (static_cast<std::size_t>(length) > text_.size() - at_) return Fail();
    word.assign(text_.substr(at_, static_cast<std::size_t>(length)));
    at_ += static_cast<std::size_t>(length);
    return true;
}

void RuleTextWriter::Item(std::string_view item) {
    text_.append(item);
    text_.push_back('\n');
}

void RuleTextWriter::Integer(int value) { Item(std::to_string(value)); }

}  // namespace mv::mail
