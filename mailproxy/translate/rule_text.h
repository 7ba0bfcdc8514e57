#pragma once
// The stream under the rule text: tokens separated by blank, tab, CR and LF,
// signed decimal integers, and words read by byte count. The first error
// leaves the reader failed, and every later read fails too.
#include <cstddef>
#include <string>
#include <string_view>

namespace mv::mail {

class RuleTextReader {
public:
    explicit RuleTextReader(std::string_view text) : text_(text) {}

    // The next token; false when none is left.
    bool Token(std::string& token);
    // A token that begins with `first`.
    bool TokenStartingWith(char first);
    // A token equal to `word`.
    bool Keyword(std::string_view word);
    bool Integer(int& value);
    // An integer 1 or 0.
    bool Flag(bool& flag);
    // One character after the length, whatever it is, then `length` bytes as they are.
    bool Word(int length, std::string& word);
    bool Failed() const { return failed_; }
    // Only white space is left.
    bool AtEnd();

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    void SkipSpace();

    std::string_view text_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Every item on a line of its own.
class RuleTextWriter {
public:
    explicit RuleTextWriter(std::string& text) : text_(text) {}
    void Item(std::string_view item);
    void Integer(int value);
    void Flag(bool flag) { Item(flag ? "1" : "0"); }

private:
    std::string& text_;
};

}  // namespace mv::mail
