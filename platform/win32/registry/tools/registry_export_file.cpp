/*
 * Writes a key and everything below it as text, and applies such a text to the registry. ExportKey
 * walks the tree and puts out a header, then a [key] line for each key with one line per value
 * from ValueLine; ParseValueData reads those forms back. Importing takes two passes:
 * ReadImportSteps turns the whole file into a list of ImportStep and gives up at the first bad
 * line, and only then does ImportFile carry out the steps, in file order and inside one
 * transaction.
 */
#include "platform/win32/registry/tools/registry_export_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry/hive_database.h"
#include "platform/win32/registry/registry_error.h"
#include "platform/win32/registry/registry_store.h"
#include "platform/win32/registry/registry_text.h"
#include "platform/win32/registry/tools/registry_tool_key.h"
#include "platform/win32/registry/tools/value_text.h"

namespace mv::registry {

namespace {

constexpr const char* kHeader = "Merovance Registry 1";

// Escapes just the two characters that ReadQuoted treats specially: C:\x becomes "C:\\x".
std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The text of a string value when "..." says it exactly: valid UTF-16, one
// NUL at the end, no control characters.
std::optional<std::string> ExactText(std::string_view bytes) {
    // Even an empty string has its NUL, 2 bytes. Anything shorter, or an odd number of bytes, is
    // not whole UTF-16 units with an end.
    if (bytes.size() < 2 || bytes.size() % 2) return std::nullopt;
    std::u16string units = BytesToUnits(bytes);
    if (units.back() != u'\0') return std::nullopt;
    units.pop_back();
    // This also finds NULs inside the text, and line breaks, which would split the value over two
    // lines of the file.
    for (char16_t unit : units)
        if (unit < 0x20) return std::nullopt;
    std::string text;
    if (!mv::TryToNarrow(units, CP_UTF8, text)) return std::nullopt;
    return text;
}

// Uses a readable form only where it can give the same bytes back, and otherwise hex with the type
// number: a REG_SZ without its NUL is written as hex(1):, a REG_DWORD of 3 bytes as hex(4):.
std::string ValueLine(const ToolValue& value) {
    std::string line = value.name.empty() ? "@" : Quote(value.name);
    line += '=';
    if (value.type == REG_SZ) {
        if (auto text = ExactText(value.data)) return line + Quote(*text);
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        // The number is stored lowest byte first and written highest first: the bytes 0a 00 00 00
        // become dword:0000000a.
        for (int i = 3; i >= 0; --i) {
            const auto byte = static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return line + "dword:" + hex;
    }
    if (value.type == REG_BINARY) return line + "hex:" + HexBytes(value.data, ",");
    // Large enough for any type: "hex(", up to 8 digits, "):" and the NUL make 15.
    char type[16];
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
    return line + type + HexBytes(value.data, ",");
}

void ExportTree(ToolKey& top, std::ostream& out) {
    WalkTree(top, [&](const ToolKey& key, const std::string& fullName) {
        out << '\n' << '[' << fullName << "]\n";
        for (const auto& value : key.Values()) out << ValueLine(value) << '\n';
    });
}

// Reads a "..." string at the start of text; returns the rest after it.
std::optional<std::string_view> ReadQuoted(std::string_view text, std::string& out) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    out.clear();
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return text.substr(i + 1);
        if (c == '\\') {
            // A backslash must stand before another backslash or a quote. At the end of the text
            // or before anything else it makes the string unreadable instead of being kept.
            if (++i == text.size()) return std::nullopt;
            c = text[i];
            if (c != '\\' && c != '"') return std::nullopt;
        }
        out += c;
    }
    return std::nullopt;
}

// The quoted form leaves type at its default, REG_SZ; the other forms that carry data set their
// own. With remove set, type and data mean nothing.
struct ParsedValue {
    DWORD type = REG_SZ;
    std::string data;
    bool remove = false;
};

std::optional<ParsedValue> ParseValueData(std::string_view text) {
    ParsedValue value;
    if (text == "-") {
        value.remove = true;
        return value;
    }
    std::string quoted;
    if (auto rest = ReadQuoted(text, quoted)) {
        // Nothing may follow the closing quote, so "a"b is refused as a whole.
        if (!rest->empty()) return std::nullopt;
        auto data = ParseData(REG_SZ, quoted);
        if (!data) return std::nullopt;
        value.data = std::move(*data);
        return value;
    }
    if (text.substr(0, 6) == "dword:") {
        const auto bytes = ParseHexBytes(text.substr(6), 0);
        if (!bytes || bytes->size() != 4) return std::nullopt;
        value.type = REG_DWORD;
        // Turns the bytes back into stored order: 0000000a is read as 00 00 00 0a and kept as 0a
        // 00 00 00.
        value.data.assign(bytes->rbegin(), bytes->rend());
        return value;
    }
    if (text.substr(0, 4) == "hex:") {
        const auto bytes = ParseHexBytes(text.substr(4), ',');
        if (!bytes) return std::nullopt;
        value.type = REG_BINARY;
        value.data = *bytes;
        return value;
    }
    if (text.substr(0, 4) == "hex(") {
        const auto close = text.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        const auto bytes = ParseHexBytes(text.substr(close + 2), ',');
        unsigned long type = 0;
        const std::string number(text.substr(4, close - 4));
        char* end = nullptr;
        // strtoul stops at the first character it cannot use, so the number is good only if end
        // has reached the final NUL. For hex(7): the number is "7".
        type = std::strtoul(number.c_str(), &end, 16);
        if (!bytes || number.empty() || *end || type > 0xFFFFFFFFul) return std::nullopt;
        value.type = static_cast<DWORD>(type);
        value.data = *bytes;
        return value;
    }
    return std::nullopt;
}

}  // namespace

void ExportKey(const RegistryKeyName& name, std::ostream& out) {
    ToolKey key;
    key.Open(name, KEY_READ);
    // Written only once the key is open, so a key that cannot be opened puts nothing into out.
    out << kHeader << '\n';
    ExportTree(key, out);
    out.flush();
    if (!out) throw RegistryToolError{static_cast<LONG>(ERROR_WRITE_FAULT), "cannot write the file"};
}

namespace {

// One change an import file asks for, with the line that asks for it.
struct ImportStep {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    int line = 0;
    Kind kind = Kind::CreateKey;
    RegistryKeyName key;
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

[[noreturn]] void FailLine(int number, const std::string& why) {
    throw RegistryToolError{static_cast<LONG>(ERROR_BAD_FORMAT), "line " + std::to_string(number) + ": " + why};
}

// Counts the UTF-16 length without converting: each byte that is no continuation byte gives one
// unit, and the first of a four-byte sequence one more. An é of 2 bytes counts 1, an emoji of 4
// bytes counts 2.
std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Reads and checks the whole file; nothing is changed yet.
std::vector<ImportStep> ReadImportSteps(std::istream& in) {
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        throw RegistryToolError{static_cast<LONG>(ERROR_BAD_FORMAT),
                                "not a registry export file (its first line is not \"" + std::string(kHeader) + "\")"};
    std::vector<ImportStep> steps;
    std::optional<RegistryKeyName> key;
    for (int number = 2; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& why) { FailLine(number, why); };
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == ';') continue;
        // A NUL would cut a name or a text short without a word.
        if (line.find('\0') != std::string::npos) fail("a NUL character (names and texts may not hold one)");
        if (line.front() == '[') {
            if (line.back() != ']') fail("a key line must end with ]");
            // A minus after the bracket asks for deletion: the name begins at index 2 in [-HKLM\A]
            // and at index 1 in [HKLM\A].
            const bool remove = line.size() > 2 && line[1] == '-';
            const std::size_t from = remove ? 2 : 1;
            const auto name = ParseKeyName(std::string_view(line).substr(from, line.size() - from - 1));
            if (!name || name->subKey.empty()) fail("not a key below a known root");
            // The limit holds for each name in the path, not for the path as a whole: A\B is
            // checked as A and then as B. After the last backslash, min turns "not found" into the
            // end of the text.
            for (std::size_t start = 0; start <= name->subKey.size();) {
                const std::size_t end = std::min(name->subKey.find('\\', start), name->subKey.size());
                if (Utf16Units(std::string_view(name->subKey).substr(start, end - start)) > kMaxKeyNameLength)
                    fail("a key name is longer than " + std::to_string(kMaxKeyNameLength) + " characters");
                start = end + 1;
            }
            steps.push_back(ImportStep{number, remove ? ImportStep::Kind::DeleteKey : ImportStep::Kind::CreateKey,
                                       *name, {}, REG_NONE, {}});
            // After a deletion no key is current, so a value line before the next key line fails
            // instead of going to a key that is gone.
            if (remove)
                key.reset();
            else
                key = *name;
            continue;
        }
        if (!key) fail("a value before any key");
        std::string valueName;
        std::string_view rest;
        if (line.front() == '@') {
            rest = std::string_view(line).substr(1);
        } else if (auto after = ReadQuoted(line, valueName)) {
            rest = *after;
        } else {
            fail("a value line must begin with @ or a quoted name");
        }
        if (Utf16Units(valueName) > kMaxValueNameLength)
            fail("a value name is longer than " + std::to_string(kMaxValueNameLength) + " characters");
        if (rest.empty() || rest.front() != '=') fail("= expected after the value name");
        auto value = ParseValueData(rest.substr(1));
        if (!value) fail("cannot read the value's data");
        // Checked while reading, so a value that is too large is found before the registry is
        // touched.
        if (!value->remove && value->data.size() > MaxValueSize()) fail("the value is larger than the registry holds");
        steps.push_back(ImportStep{number, value->remove ? ImportStep::Kind::DeleteValue : ImportStep::Kind::SetValue,
                                   *key, std::move(valueName), value->type, std::move(value->data)});
    }
    return steps;
}

std::vector<ImportStep> ReadImportFile(std::istream& in) {
    // A failure inside a read (out of memory above all) comes out as itself.
    in.exceptions(std::ios::badbit);
    // Without the exception mask a failed read would look like the end of the file, and the steps
    // read so far would be carried out as if they were all.
    try {
        return ReadImportSteps(in);
    } catch (const std::ios_base::failure&) {
        throw RegistryToolError{static_cast<LONG>(ERROR_READ_FAULT), "cannot read the file"};
    }
}

}  // namespace

void ImportFile(std::istream& in) {
    const std::vector<ImportStep> steps = ReadImportFile(in);
    // All of it or nothing.
    RegistryStore::Transaction transaction;
    // One handle passes from step to step: CreateKey puts it on a key and the value steps after it
    // use it. The reader takes no value line without a current key, so it is open whenever they
    // run.
    ToolKey key;
    for (const ImportStep& step : steps) {
        try {
            switch (step.kind) {
            case ImportStep::Kind::CreateKey:
                key.Create(step.key);
                break;
            case ImportStep::Kind::DeleteKey:
                // The tree about to go may hold the key this handle stands on.
                key.Close();
                // The result is not looked at: a key that is already missing is no error here, and
                // DeleteValue below is treated the same way.
                DeleteKeyTree(step.key);
                break;
            case ImportStep::Kind::SetValue:
                key.SetValue(step.name, step.type, step.data);
                break;
            case ImportStep::Kind::DeleteValue:
                key.DeleteValue(step.name);
                break;
            }
        } catch (RegistryToolError& error) {
            error.message = "line " + std::to_string(step.line) + ": " + error.message + " (nothing was changed)";
            throw;
        }
    }
    try {
        // A failed commit throws a RegistryError, which is turned into a RegistryToolError so that
        // callers have one type to handle.
        transaction.Commit();
    } catch (const RegistryError& error) {
        throw RegistryToolError{error.code, error.text + " (nothing was changed)"};
    }
}

}  // namespace mv::registry
