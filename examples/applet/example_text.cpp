/*
 * Turns UTF-16 field text into code page 932 bytes, measures and trims it against byte limits, and
 * builds the clipboard and labelled texts and the saved file. Text first gets CR LF line ends and
 * is then narrowed, either strictly, where one unmappable character fails the call, or with
 * question marks. Labelling, composing and paste trimming work on bytes that are already narrowed.
 * The functions share no state, and the last one alone touches the file system.
 */
#include "examples/applet/example_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

constexpr char kJapaneseLabel[] = "\x98\x61\x95\xB6\x81\x46";  // 和文：
constexpr char kEnglishLabel[] = "\x89\x70\x95\xB6\x81\x46";   // 英文：

// The answer holds only when the scan started on a character boundary, because trail bytes can
// fall in the same ranges.
bool IsLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// Line ends as CR LF: a lone LF or CR becomes CR LF.
std::u16string WithCrLf(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Tries the whole text at once and goes character by character only when that fails, so one
// unmappable character costs one "?" and leaves its neighbours as they are.
std::string Cp932OrQuestionMarks(std::u16string_view text) {
    std::string bytes;
    if (TryToNarrow(text, CP_SJIS, bytes)) return bytes;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const std::size_t units =
            (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
             text[i + 1] <= 0xDFFF)
                ? 2
                : 1;
        std::string one;
        if (TryToNarrow(text.substr(i, units), CP_SJIS, one)) {
            bytes += one;
        } else {
            bytes += '?';
        }
        i += units - 1;
    }
    return bytes;
}

// An empty text still comes back as one bare label, which is why the composing functions test for
// empty before they call this.
std::string LabelLines(std::string_view text, const char* label) {
    std::string out = label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\n' && i + 1 < text.size()) out += label;
    }
    return out;
}

std::string Compose(const std::string& first, const std::string& second) {
    if (!first.empty() && !second.empty()) return first + "\r\n" + second;
    return first.empty() ? second : first;
}

}  // namespace

// Converts into a local string first, so `bytes` keeps its old content when the answer is false.
bool FieldBytes(std::u16string_view text, std::string& bytes) {
    std::string out;
    if (!TryToNarrow(WithCrLf(text), CP_SJIS, out)) return false;
    bytes = std::move(out);
    return true;
}

std::size_t FieldLength(std::u16string_view text) { return Cp932OrQuestionMarks(WithCrLf(text)).size(); }

std::string ClipboardText(std::u16string_view text, bool singleLine) {
    std::string bytes = Cp932OrQuestionMarks(WithCrLf(text));
    if (singleLine) {
        const auto end = bytes.find_first_of("\r\n");
        if (end != std::string::npos) bytes.resize(end);
    }
    return bytes;
}

// Lowers the allowance to limit − remaining when the whole paste would pass the limit, then walks
// the bytes by character. With limit 10, remaining 8 and five bytes, two are allowed; a one-byte
// character followed by a two-byte one gives 1, since the pair would end at 3.
std::size_t PasteLength(std::string_view text, long limit, long remaining, bool& beep) {
    beep = false;
    long long allowed = static_cast<long long>(text.size());
    if (limit != 0 && limit < remaining + allowed) {
        beep = true;
        // This goes negative when `remaining` is already above the limit; the loop below then
        // takes nothing.
        allowed = static_cast<long long>(limit) - remaining;
    }
    std::size_t taken = 0;
    while (static_cast<long long>(taken) < allowed && taken < text.size()) {
        if (IsLeadByte(static_cast<unsigned char>(text[taken]))) {
            // The pair goes whole or not at all.
            if (static_cast<long long>(taken) >= allowed - 1 || taken + 1 >= text.size()) break;
            taken += 2;
        } else {
            ++taken;
        }
    }
    return taken;
}

std::string LabelJapaneseTextLines(std::string_view text) { return LabelLines(text, kJapaneseLabel); }
std::string LabelEnglishTextLines(std::string_view text) { return LabelLines(text, kEnglishLabel); }

std::string ComposeJapaneseFirstText(std::string_view japanese, std::string_view english) {
    return Compose(japanese.empty() ? std::string() : LabelJapaneseTextLines(japanese),
                   english.empty() ? std::string() : LabelEnglishTextLines(english));
}

std::string ComposeEnglishFirstText(std::string_view japanese, std::string_view english) {
    return Compose(english.empty() ? std::string() : LabelEnglishTextLines(english),
                   japanese.empty() ? std::string() : LabelJapaneseTextLines(japanese));
}

std::string ComposeExampleClipboardText(std::string_view first, std::string_view second, int kind) {
    const std::string_view a = kind == 2 ? std::string_view() : first;
    const std::string_view b = kind == 1 ? std::string_view() : second;
    if (!a.empty() && !b.empty()) {
        std::string out(a);
        if (out.back() != '\n') out += "\r\n";
        out += "\r\n";
        out += b;
        return out;
    }
    return std::string(a.empty() ? b : a);
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    struct stat existing;
    // The old file's own permissions are looked up because rename depends on the folder's rights
    // and would replace a read-only file too.
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // An existing file marked read-only, or one this user may not write,
    // stays as it is.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return false;
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temporary = name.data();
    bool written = true;
    std::size_t at = 0;
    while (written && at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        // A short write goes round again from the new offset; a return of 0 counts as failure, so
        // the loop cannot spin.
        written = n > 0;
        if (written) at += static_cast<std::size_t>(n);
    }
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is set to 0 and put back at once; a mask of
        // 022 gives a new file mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file with owner-only access, so the mode is set before the rename puts
    // it in place.
    if (written) written = ::fchmod(fd, mode) == 0;
    if (written) written = ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace mv::examples
