/*
 * Builds the contents of a saved translation in memory, as a web page or as UTF-16 text, and
 * writes finished bytes to disk. The page path converts each text to UTF-8, escapes it and wraps
 * it in table cells; the text path emits UTF-16 units and evens out the line ends. The helpers
 * append to one output string, so the order of the calls is the order in the result.
 */
#include "quick/window/translation_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/win32/codepage.h"

namespace mv::quick {
namespace {

// Without a NUL, find gives npos and substr keeps the whole text.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// Working byte by byte is sound for UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and never equal one of these four.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void Line(std::string& out, std::string_view text) {
    out += text;
    out += "\r\n";
}

// Line ends are handled after the conversion and apart from the escaping, so the "<br>" written
// here is not escaped itself: "a<b", CR LF, "c" becomes "a&lt;b<br>c".
void TextLine(std::string& out, std::u16string_view text) {
    const std::string utf8 = ToNarrow(UpToNul(text), CP_UTF8);
    out += "    ";
    for (char c : utf8) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += "<br>";
        } else {
            AppendEscaped(out, std::string_view(&c, 1));
        }
    }
    out += "\r\n";
}

void Cell(std::string& out, std::u16string_view text, const std::string& face) {
    if (!face.empty()) Line(out, "    <font face=\"" + Escaped(face) + "\">");
    TextLine(out, text);
    if (!face.empty()) Line(out, "    </font>");
}

void AppendUnits(std::string& out, std::u16string_view text) {
    // Low byte first, matching the FF FE mark: LF is written as 0A 00.
    auto unit = [&out](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    // Remembers whether the previous unit was CR, so an existing CR LF is not doubled: CR LF LF
    // becomes CR LF CR LF.
    bool afterCr = false;
    for (char16_t u : text) {
        if (u == u'\n' && !afterCr) unit(u'\r');
        unit(u);
        afterCr = u == u'\r';
    }
}

}  // namespace

std::string TranslationHtml(const TranslationPage& page) {
    std::string out;
    // A UTF-16 unit needs at most three bytes in UTF-8. Escapes and "<br>" can exceed the
    // estimate; the string then grows.
    out.reserve(page.source.size() * 3 + page.translation.size() * 3 + 1024);
    Line(out, "<html>");
    Line(out, "<head>");
    Line(out, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    Line(out, "<title>" + Escaped(page.title) + "</title>");
    Line(out, "</head>");
    Line(out, "<body>");
    Line(out, "<table border=\"1\" width=\"100%\" height=\"0\">");
    if (page.sideBySide) {
        Line(out, "  <tr>");
        Line(out, "    <td width=\"50%\" valign=\"top\">");
        Cell(out, page.source, page.sourceFace);
        Line(out, "    </td>");
        Line(out, "    <td width=\"50%\" valign=\"top\">");
        Cell(out, page.translation, page.targetFace);
        Line(out, "    </td>");
        Line(out, "  </tr>");
    } else {
        for (int row = 0; row < 2; ++row) {
            Line(out, "  <tr>");
            Line(out, "    <td width=\"100%\" height=\"0\">");
            if (row == 0) {
                Cell(out, page.source, page.sourceFace);
            } else {
                Cell(out, page.translation, page.targetFace);
            }
            Line(out, "    </td>");
            Line(out, "  </tr>");
        }
    }
    Line(out, "</table>");
    Line(out, "</body>");
    Line(out, "</html>");
    return out;
}

std::string TranslationUnicodeText(std::u16string_view source, std::u16string_view translation) {
    std::string out;
    out.reserve((source.size() + translation.size()) * 2 + 16);
    out += "\xFF\xFE";
    // Here a NUL does not end the text, as it does on the page; all units are written.
    AppendUnits(out, source);
    AppendUnits(out, u"\r\n\r\n");
    AppendUnits(out, translation);
    return out;
}

bool IsHtmlFileName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".htm" || extension == ".html";
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the state is read only afterwards; otherwise a full disk
    // could go unnoticed.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace mv::quick
