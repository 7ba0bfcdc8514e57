#include "officeaddins/mail/mail_copy.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/mail/transfer_coders.h"

namespace mv::officeaddins::mail {

namespace {

using mv::mail::EMail2;
using mv::mail::Lines;
using mv::mail::MailPart;
using mv::mail::MailPartHead;
using Bytes = std::vector<unsigned char>;

constexpr std::string_view kSeparator = "\r\n------------\r\n";
constexpr std::size_t kBase64LineLength = 76;

// ASCII letters upper-cased, every other byte kept: positions stay valid.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool Load(std::string_view raw, EMail2& mail) {
    Lines lines;
    mv::mail::SplitLines(raw, lines);
    return mail.SetMail(std::move(lines));
}

// A body that takes the place of a stand-in line once the copy is written:
// long bodies never become lines of the mail model, which holds each line
// with several times its size.
struct PendingBody {
    std::string placeholder;
    std::string base64;  // CR LF after each line
};
using PendingBodies = std::vector<PendingBody>;

// The mail's lines as one text, each with CR LF, the bodies put in their places.
std::string Write(const EMail2& mail, const PendingBodies& bodies) {
    std::size_t size = 0;
    mail.ForEachLine([&](std::string_view line) { size += line.size() + 2; });
    for (const PendingBody& body : bodies) size += body.base64.size();
    std::string out;
    out.reserve(size);
    mail.ForEachLine([&](std::string_view line) {
        const auto body = std::find_if(bodies.begin(), bodies.end(),
                                       [&](const PendingBody& b) { return b.placeholder == line; });
        if (body != bodies.end()) {
            out += body->base64;
        } else {
            out += line;
            out += "\r\n";
        }
    });
    return out;
}

std::string HeaderValue(const MailPartHead& block, std::string_view name) {
    std::vector<std::string> values;
    if (!EMail2::FindHeader(block, name, values) || values.empty()) return {};
    return values[0];
}

// A parameter of a structured header value ("charset" of a Content-Type),
// quotes taken off; empty when absent.
std::string HeaderParameter(std::string_view value, std::string_view name) {
    const std::string upper = Upper(std::string(value));
    const std::string key = Upper(std::string(name)) + "=";
    std::size_t at = 0;
    while ((at = upper.find(key, at)) != std::string::npos) {
        if (at == 0 || upper[at - 1] == ';' || upper[at - 1] == ' ' || upper[at - 1] == '\t') break;
        ++at;
    }
    if (at == std::string::npos) return {};
    std::size_t begin = at + key.size();
    if (begin < value.size() && value[begin] == '"') {
        const std::size_t end = value.find('"', begin + 1);
        return std::string(value.substr(begin + 1, end == std::string_view::npos ? end : end - begin - 1));
    }
    std::size_t end = begin;
    while (end < value.size() && value[end] != ';' && value[end] != ' ' && value[end] != '\t' && value[end] != '\r')
        ++end;
    return std::string(value.substr(begin, end - begin));
}

// Where the text part sits: the vector holding it and its position there.
struct TextPlace {
    std::vector<MailPart>* siblings = nullptr;
    std::size_t index = 0;
    bool single = false;  // not multipart: the mail's own header block describes it
};

bool IsKind(const MailPartHead& block, int kind) { return !block.m_kinds.empty() && block.m_kinds[0] == kind; }

bool FindKind(std::vector<MailPart>& parts, int kind, TextPlace& place) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        MailPart& part = parts[i];
        if (part.m_closing) continue;
        if (part.m_multipart) {
            if (FindKind(part.m_parts, kind, place)) return true;
        } else if (!part.m_attachment && IsKind(part, kind)) {
            place = {&parts, i, false};
            return true;
        }
    }
    return false;
}

bool FindTextPart(EMail2& mail, TextPlace& place) {
    if (!mail.m_head.m_multipart) {
        // No Content-Type at all is plain text too.
        if (mail.m_parts.empty() || (!mail.m_head.m_kinds.empty() && !IsKind(mail.m_head, mv::mail::kKindTextPlain)))
            return false;
        place = {&mail.m_parts, 0, true};
        return true;
    }
    return FindKind(mail.m_parts, mv::mail::kKindTextPlain, place);
}

MailPartHead& HeadOf(EMail2& mail, const TextPlace& place) {
    return place.single ? static_cast<MailPartHead&>(mail.m_head) : (*place.siblings)[place.index];
}

bool ToUtf8(const std::string& charset, const std::string& bytes, std::string& text) {
    std::string from = Upper(charset);
    if (from.empty() || from == "US-ASCII" || from == "UTF-8" || from == "UTF8") {
        text = bytes;
        return true;
    }
    if (from == "SHIFT_JIS" || from == "SHIFT-JIS" || from == "X-SJIS") from = "CP932";
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    text.clear();
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
        text.append(buffer, out);
        if (r != static_cast<std::size_t>(-1) && inLeft == 0) {
            if (out == buffer) break;  // the shift state is flushed
            continue;
        }
        if (r == static_cast<std::size_t>(-1) && errno == E2BIG) continue;
        if (r == static_cast<std::size_t>(-1)) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// The part's body decoded by its transfer encoding and character set.
bool DecodeBody(const MailPartHead& head, const MailPart& body, std::string& text) {
    std::string joined;
    const std::string encoding = Upper(HeaderValue(head, "Content-Transfer-Encoding"));
    std::string raw;
    if (encoding.find("BASE64") != std::string::npos) {
        Bytes source;
        for (const auto& line : body.m_bodies) {
            const std::string l = line.GetLine();
            source.insert(source.end(), l.begin(), l.end());
        }
        Bytes out;
        mv::mail::MailBase64Coder().Decode(source, out);
        raw.assign(out.begin(), out.end());
    } else {
        for (std::size_t i = 0; i < body.m_bodies.size(); ++i) {
            if (i) joined += "\r\n";
            joined += body.m_bodies[i].GetLine();
        }
        if (encoding.find("QUOTED-PRINTABLE") != std::string::npos) {
            Bytes out;
            mv::mail::MailQuotedPrintableCoder().Decode(joined, out);
            raw.assign(out.begin(), out.end());
        } else {
            raw = std::move(joined);
        }
    }
    return ToUtf8(HeaderParameter(HeaderValue(head, "Content-Type"), "charset"), raw, text);
}

std::string Base64(std::string_view text) {
    Bytes out;
    mv::mail::MailBase64Coder().Encode(Bytes(text.begin(), text.end()), out);
    return std::string(out.begin(), out.end());
}

// Text with CR LF line ends, in base64 lines of 76 characters each ending in
// CR LF; encoded a block at a time, so no copy of the whole text is made.
std::string Base64Lines(std::string_view text) {
    constexpr std::size_t kBlock = kBase64LineLength / 4 * 3 * 64;  // whole lines, whole groups of three
    std::string out;
    out.reserve((text.size() + text.size() / 32) / 3 * 4 + text.size() / 28 + 8);
    std::string block;
    block.reserve(kBlock + 1);
    auto flush = [&] {
        const std::string encoded = Base64(block);
        for (std::size_t at = 0; at < encoded.size(); at += kBase64LineLength) {
            out.append(encoded, at, kBase64LineLength);
            out += "\r\n";
        }
        block.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            block += "\r\n";
        } else {
            block += text[i];
        }
        // A line end may make the block one byte longer than a whole block.
        if (block.size() >= kBlock) {
            const std::string rest = block.substr(kBlock);
            block.resize(kBlock);
            flush();
            block = rest;
        }
    }
    if (!block.empty()) flush();
    return out;
}

// The part's body replaced by UTF-8 text in base64, its content type kept;
// the text itself is put in when the copy is written.
void SetBody(EMail2& mail, const TextPlace& place, std::string_view type, std::string_view text,
             PendingBodies& bodies) {
    MailPartHead& head = HeadOf(mail, place);
    mv::mail::ReplaceHeaderIn(head.m_headers, "Content-Type", std::string(type) + "; charset=UTF-8");
    mv::mail::ReplaceHeaderIn(head.m_headers, "Content-Transfer-Encoding", "base64");
    EMail2::Analyze(head);
    MailPart& body = (*place.siblings)[place.index];
    body.m_bodies.clear();
    body.m_bodies.shrink_to_fit();
    // A unique id between marks base64 never writes: no other line of the mail reads the same.
    PendingBody pending{"=_mv_body_" + std::to_string(bodies.size()) + "_" + mv::mail::MakeUniqueId(&mail) + "_=",
                        Base64Lines(text)};
    if (pending.base64.empty()) return;
    body.m_bodies.emplace_back(pending.placeholder);
    bodies.push_back(std::move(pending));
}

void NewMessageId(EMail2& mail) {
    const std::string old = HeaderValue(mail.m_head, "Message-ID");
    std::string domain = "localhost";
    const std::size_t at = old.rfind('@');
    if (at != std::string::npos) {
        const std::size_t end = old.find('>', at);
        const std::string right = old.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (!right.empty() && right.find_first_of(" \t\r\n<") == std::string::npos) domain = right;
    }
    mv::mail::ReplaceHeaderIn(mail.m_head.m_headers, "Message-ID",
                              "<" + mv::mail::MakeUniqueId(&mail) + "@" + domain + ">");
}

void MarkSubject(EMail2& mail, std::string_view marker) {
    const std::string subject = HeaderValue(mail.m_head, "Subject");
    std::size_t first = subject.find_first_not_of(" \t");
    std::string value;
    if (first != std::string::npos && subject.compare(first, 2, "=?") == 0) {
        // An encoded word must stand apart: the marker becomes one of its own,
        // and the blank between two encoded words does not show.
        value = "=?UTF-8?B?" + Base64(marker) + "?= " + subject.substr(first);
    } else {
        value = std::string(marker) + subject;
    }
    mv::mail::ReplaceHeaderIn(mail.m_head.m_headers, "Subject", value);
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<br>\r\n";
                break;
            case '\n': out += "<br>\r\n"; break;
            default: out += text[i];
        }
    }
    return out;
}

// The HTML alternative beside the text part, if any.
bool FindHtmlSibling(const TextPlace& text, TextPlace& html) {
    if (text.single) return false;
    for (std::size_t i = 0; i < text.siblings->size(); ++i) {
        const MailPart& part = (*text.siblings)[i];
        if (i != text.index && !part.m_closing && !part.m_multipart && !part.m_attachment &&
            IsKind(part, mv::mail::kKindTextHtml)) {
            html = {text.siblings, i, false};
            return true;
        }
    }
    return false;
}

}  // namespace

int MessageClass(std::string_view rawMail, bool newsOrFeedAccount) {
    EMail2 mail;
    if (Load(rawMail, mail)) {
        auto isCalendar = [](const MailPartHead& block) {
            return Upper(HeaderValue(block, "Content-Type")).find("TEXT/CALENDAR") != std::string::npos;
        };
        if (isCalendar(mail.m_head)) return kClassMeetingRequest;
        // Read in place: a copy of a part would copy its lines.
        const std::function<bool(const std::vector<MailPart>&)> anyCalendar = [&](const std::vector<MailPart>& parts) {
            return std::any_of(parts.begin(), parts.end(),
                               [&](const MailPart& part) { return isCalendar(part) || anyCalendar(part.m_parts); });
        };
        if (anyCalendar(mail.m_parts)) return kClassMeetingRequest;
    }
    return newsOrFeedAccount ? kClassPost : kClassMail;
}

bool PlainTextBody(std::string_view rawMail, std::string& text) {
    EMail2 mail;
    TextPlace place;
    if (!Load(rawMail, mail) || !FindTextPart(mail, place)) return false;
    return DecodeBody(HeadOf(mail, place), (*place.siblings)[place.index], text);
}

bool BuildTranslatedCopy(std::string_view rawMail, std::string_view marker, std::string_view translation,
                         std::string& copy) {
    EMail2 mail;
    TextPlace place;
    if (!Load(rawMail, mail) || !FindTextPart(mail, place)) return false;
    MarkSubject(mail, marker);
    NewMessageId(mail);
    PendingBodies bodies;
    SetBody(mail, place, "text/plain", translation, bodies);
    // The translation is the only text: an HTML alternative would show the source.
    TextPlace html;
    while (FindHtmlSibling(place, html)) {
        html.siblings->erase(html.siblings->begin() + static_cast<std::ptrdiff_t>(html.index));
        if (html.index < place.index) --place.index;
    }
    copy = Write(mail, bodies);
    return true;
}

bool BuildAppendedCopy(std::string_view rawMail, std::string_view translation, std::string& copy) {
    EMail2 mail;
    TextPlace place;
    std::string text;
    if (!Load(rawMail, mail) || !FindTextPart(mail, place) ||
        !DecodeBody(HeadOf(mail, place), (*place.siblings)[place.index], text))
        return false;
    PendingBodies bodies;
    TextPlace html;
    if (FindHtmlSibling(place, html)) {
        std::string markup;
        if (DecodeBody(HeadOf(mail, html), (*html.siblings)[html.index], markup)) {
            const std::string added = "<br>\r\n------------<br>\r\n" + EscapeHtml(translation);
            const std::string upper = Upper(markup);
            const std::size_t end = upper.rfind("</BODY>");
            markup.insert(end == std::string::npos ? markup.size() : end, added);
            SetBody(mail, html, "text/html", markup, bodies);
        }
    }
    NewMessageId(mail);
    text += kSeparator;
    text += translation;
    SetBody(mail, place, "text/plain", text, bodies);
    copy = Write(mail, bodies);
    return true;
}

}  // namespace mv::officeaddins::mail
