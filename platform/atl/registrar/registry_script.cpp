/*
 * Turns registry script text into a tree of roots, keys and values with the bytes ready to store.
 * Lexer cuts the text into tokens and fills in replacements inside quoted ones; Parser holds one
 * token ahead in current_ and decides by its kind what comes next. Faults are thrown as
 * ScriptError, so a caller gets a whole tree or none. Lexer only refers to the text and the
 * replacements, so both must outlive the parse.
 */
#include "platform/atl/registrar/registry_script.h"

#include <charconv>
#include <cstdint>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::atl {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of longer
// UTF-8 sequences pass unchanged.
std::string Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

struct Token {
    enum class Kind { End, Open, Close, Equals, Word, Quoted };
    Kind kind = Kind::End;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    Lexer(std::string_view text, const Replacements& replacements) : text_(text), replacements_(replacements) {}

    Token Next() {
        SkipSpaceAndComments();
        Token token;
        // Taken before the token is read, so a quoted text running over several lines is reported
        // at its opening quote.
        token.line = line_;
        if (pos_ >= text_.size()) return token;
        const char c = text_[pos_];
        if (c == '{' || c == '}' || c == '=') {
            ++pos_;
            token.kind = c == '{' ? Token::Kind::Open : c == '}' ? Token::Kind::Close : Token::Kind::Equals;
            token.text = std::string(1, c);
            return token;
        }
        if (c == '\'') {
            token.kind = Token::Kind::Quoted;
            token.text = Replace(ReadQuoted(), token.line);
            return token;
        }
        if (IsWordChar(c)) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
            token.kind = Token::Kind::Word;
            token.text = std::string(text_.substr(start, pos_ - start));
            return token;
        }
        throw ScriptError{line_, "unexpected character '" + std::string(1, c) + "'"};
    }

private:
    void SkipSpaceAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // A comment stops short of its newline, so that the next round counts the line here.
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    std::string ReadQuoted() {
        const int startLine = line_;
        std::string text;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size()) throw ScriptError{startLine, "a quoted text is not closed"};
            const char c = text_[pos_++];
            if (c == '\'') {
                // Two quotes in a row stand for one: 'it''s' gives it's, and '''' gives a single
                // quote.
                if (pos_ < text_.size() && text_[pos_] == '\'') {
                    text += '\'';
                    ++pos_;
                    continue;
                }
                return text;
            }
            if (c == '\n') ++line_;
            text += c;
        }
    }

    // Copies the text up to an opening %, then the replacement named before the next %. Inserted
    // values are not scanned again, so a % within a value stays as it is. With Module set to
    // /opt/a, '%Module% 5%%' becomes /opt/a 5%.
    std::string Replace(std::string_view text, int line) const {
        std::string result;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t percent = text.find('%', pos);
            if (percent == std::string_view::npos) {
                result += text.substr(pos);
                break;
            }
            result += text.substr(pos, percent - pos);
            const std::size_t close = text.find('%', percent + 1);
            if (close == std::string_view::npos) throw ScriptError{line, "a % has no closing %"};
            const std::string_view name = text.substr(percent + 1, close - percent - 1);
            if (name.empty()) {
                result += '%';
            } else {
                const std::string* value = Lookup(name);
                if (!value) throw ScriptError{line, "no replacement for %" + std::string(name) + "%"};
                result += *value;
            }
            pos = close + 1;
        }
        return result;
    }

    // Folds both sides and scans the map, as its own ordering heeds case. Of two names that differ
    // only in case, the first in map order wins.
    const std::string* Lookup(std::string_view name) const {
        const std::string folded = Fold(name);
        for (const auto& [key, value] : replacements_)
            if (Fold(key) == folded) return &value;
        return nullptr;
    }

    std::string_view text_;
    const Replacements& replacements_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

class Parser {
public:
    // Reading the first token here means that a bad first character already throws from the
    // constructor.
    Parser(std::string_view text, const Replacements& replacements) : lexer_(text, replacements) { Advance(); }

    RegistryScript Parse() {
        RegistryScript script;
        while (current_.kind != Token::Kind::End) {
            if (current_.kind != Token::Kind::Word) Fail("a root key (HKCR, HKLM or HKCU) expected");
            ScriptRoot root;
            root.root = RootHandle(current_.text);
            // The three predefined handles are not null, so null is free to mean an unknown name.
            if (!root.root) Fail("unknown root key " + current_.text);
            Advance();
            Expect(Token::Kind::Open, "{ expected after the root key");
            while (current_.kind != Token::Kind::Close) root.keys.push_back(ParseKey());
            Advance();
            script.roots.push_back(std::move(root));
        }
        return script;
    }

private:
    static HKEY RootHandle(std::string_view name) {
        const std::string folded = Fold(name);
        if (folded == "hkcr" || folded == "hkey_classes_root") return HKEY_CLASSES_ROOT;
        if (folded == "hklm" || folded == "hkey_local_machine") return HKEY_LOCAL_MACHINE;
        if (folded == "hkcu" || folded == "hkey_current_user") return HKEY_CURRENT_USER;
        return nullptr;
    }

    [[noreturn]] void Fail(const std::string& message) const { throw ScriptError{current_.line, message}; }

    void Advance() { current_ = lexer_.Next(); }

    void Expect(Token::Kind kind, const char* message) {
        if (current_.kind != kind) Fail(message);
        Advance();
    }

    // A quoted token is no keyword, so a key may be called 'Delete' or 'val' when quoted. The
    // keyword passed in must be lower case, as only the script's word is folded.
    bool IsKeyword(std::string_view keyword) const {
        return current_.kind == Token::Kind::Word && Fold(current_.text) == keyword;
    }

    std::string ParseName(const char* what) {
        if (current_.kind != Token::Kind::Word && current_.kind != Token::Kind::Quoted)
            Fail(std::string(what) + " expected");
        // The registry reads a backslash as a separator, so one key name would turn into several
        // levels. Replacements are already filled in, so a path put in by %Name% is checked as
        // well.
        if (current_.text.find('\\') != std::string::npos) Fail("a key or value name may not hold a backslash");
        std::string name = current_.text;
        Advance();
        return name;
    }

    // A key's removal rule, name and default value, up to its "{" if any.
    ScriptKey ParseKeyHead() {
        // Both loops over keys run on until a closing brace, so text that ends too early arrives
        // here.
        if (current_.kind == Token::Kind::End) Fail("} expected");
        ScriptKey key;
        if (IsKeyword("noremove")) {
            key.removal = ScriptKey::Removal::Kept;
            Advance();
        } else if (IsKeyword("forceremove")) {
            key.removal = ScriptKey::Removal::Forced;
            Advance();
        } else if (IsKeyword("delete")) {
            key.removal = ScriptKey::Removal::Deleted;
            Advance();
        }
        key.name = ParseName("a key name");
        if (key.name.empty()) Fail("a key name may not be empty");
        if (current_.kind == Token::Kind::Equals) {
            Advance();
            // The empty name marks the default value; it is read before the body, so it comes
            // first in values.
            key.values.push_back(ParseData(std::string()));
        }
        return key;
    }

    // A key of the root with everything below it. The keys whose braces are
    // open wait on a stack of the parser's own, so that the nesting a script
    // may have is the registry's, not the machine stack's.
    ScriptKey ParseKey() {
        ScriptKey first = ParseKeyHead();
        if (current_.kind != Token::Kind::Open) return first;
        Advance();
        std::vector<ScriptKey> open;
        open.push_back(std::move(first));
        for (;;) {
            if (current_.kind == Token::Kind::Close) {
                Advance();
                // The finished key is moved out before the pop destroys its slot, then joins its
                // parent, now on top. For Outer { Inner { } } the first closing brace puts Inner
                // into Outer, the second returns Outer.
                ScriptKey done = std::move(open.back());
                open.pop_back();
                if (open.empty()) return done;
                open.back().subKeys.push_back(std::move(done));
            } else if (IsKeyword("val")) {
                Advance();
                std::string name = ParseName("a value name");
                Expect(Token::Kind::Equals, "= expected after the value name");
                open.back().values.push_back(ParseData(std::move(name)));
            } else {
                // The keys on the stack are the levels above the new one, so with two open the
                // next is level 3. A key without braces counts too.
                if (open.size() + 1 > mv::registry::kMaxKeyDepth)
                    Fail("keys nested more than " + std::to_string(mv::registry::kMaxKeyDepth) + " levels deep");
                ScriptKey key = ParseKeyHead();
                if (current_.kind != Token::Kind::Open) {
                    open.back().subKeys.push_back(std::move(key));
                    continue;
                }
                Advance();
                open.push_back(std::move(key));
            }
        }
    }

    // Returns the bytes of the UTF-16 text with its closing NUL: 'ab' gives 6 bytes. The length is
    // passed along because the bytes hold zeros.
    std::string Utf16(const std::string& text) {
        std::u16string units;
        if (!mv::TryToWide(text, CP_UTF8, units)) throw ScriptError{quotedLine_, "the text is not UTF-8"};
        units.push_back(u'\0');
        return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    }

    std::string QuotedText() {
        if (current_.kind != Token::Kind::Quoted) Fail("a quoted text expected");
        std::string text = current_.text;
        // Kept because Advance moves current_ on, perhaps to a later line, before the text's
        // content is checked.
        quotedLine_ = current_.line;
        Advance();
        return text;
    }

    ScriptValue ParseData(std::string name) {
        if (current_.kind != Token::Kind::Word) Fail("a value type (s, e, m, d or b) expected");
        const std::string type = Fold(current_.text);
        Advance();
        ScriptValue value{std::move(name), REG_SZ, {}};
        if (type == "s" || type == "e") {
            value.type = type == "s" ? REG_SZ : REG_EXPAND_SZ;
            value.data = Utf16(QuotedText());
        } else if (type == "m") {
            value.type = REG_MULTI_SZ;
            do value.data += Utf16(QuotedText());
            while (current_.kind == Token::Kind::Quoted);
            // A second NUL ends the list: 'a' 'b' gives 4 + 4 + 2 = 10 bytes.
            value.data += std::string(2, '\0');
        } else if (type == "d") {
            value.type = REG_DWORD;
            std::string_view text = QuotedTextView();
            int base = 10;
            // '0x10' is read as 10 in base 16, giving 16. A bare '0x' stays decimal and is refused
            // below, where reading stops at the x.
            if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
                base = 16;
                text.remove_prefix(2);
            }
            std::uint32_t number = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
            // A leftover character, as in '12a', or a number above 4294967295 is refused, not cut
            // short.
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                throw ScriptError{quotedLine_, "a number (decimal or 0x hex) expected"};
            value.data.assign(reinterpret_cast<const char*>(&number), 4);
        } else if (type == "b") {
            value.type = REG_BINARY;
            const std::string_view text = QuotedTextView();
            if (text.size() % 2) throw ScriptError{quotedLine_, "hex bytes come in pairs of digits"};
            for (std::size_t i = 0; i < text.size(); i += 2) {
                unsigned byte = 0;
                const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
                // The end is checked too, since '1g' reads as 1 without an error.
                if (error != std::errc() || end != text.data() + i + 2)
                    throw ScriptError{quotedLine_, "hex digits expected"};
                value.data.push_back(static_cast<char>(byte));
            }
        } else {
            Fail("unknown value type " + type);
        }
        return value;
    }

    // The callers parse through a view, so held_ owns the text behind it. The view holds until the
    // next call overwrites held_.
    std::string_view QuotedTextView() {
        held_ = QuotedText();
        return held_;
    }

    Lexer lexer_;
    Token current_;
    std::string held_;
    int quotedLine_ = 1;  // line of the last quoted text taken
};

}  // namespace

// The parser lives only for this expression; the script it returns owns copies of its texts.
RegistryScript ParseRegistryScript(std::string_view text, const Replacements& replacements) {
    return Parser(text, replacements).Parse();
}

}  // namespace mv::atl
