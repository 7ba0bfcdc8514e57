/*
 * Rewrites a mail in place with its translation. A MIME mail is walked part by part and a flat one
 * is taken as a single body; plain text is grouped into paragraphs that several threads translate,
 * and the results are woven back between the original lines, while HTML goes to the engine as one
 * text. Both routes meet in TranslateText, which turns an engine error into a notice, so a failed
 * translation still yields a mail. The Content-Type is set after the new lines exist, because its
 * charset depends on them. When a build returns false, parts handled earlier may already be
 * replaced.
 */
#include "mailproxy/translate/translated_mail_builder.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/com/apartment.h"

#include "mailproxy/mail/mail_charsets.h"
#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/mail/mail_text.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

constexpr const char* kSubjectMarker = "TR: ";

// The last resort when the result code is unknown or the resource text cannot be loaded. Several
// translating threads may ask at once, which is fine because a local static is initialised exactly
// once.
const std::string& BuiltInNotice() {
    static const std::string notice = "| 翻訳結果の処理に失敗しました - PiloMailProxy";
    return notice;
}

// The type of a translated body: ISO-2022-JP when its text fits, else the
// charset the text came in when it holds every line, else UTF-8.
std::string TypeOf(const char* type, const std::string& sourceCharset, const Lines& lines) {
    return std::string(type) + "; charset=" + OutputCharset(sourceCharset, lines);
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t CharacterLength(unsigned char lead) {
    // "日" starts with 0xE6 and so takes 3 bytes. A stray continuation byte counts as 1, so a
    // caller stepping through malformed text still moves forward.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The prefix without its trailing blanks (tabs and '>' stay).
std::string_view TrimmedPrefix(std::string_view prefix) {
    // "> " and ">" both give ">", so lines that differ only in indentation count as the same
    // quoting; a prefix of blanks alone gives an empty one.
    const std::size_t end = prefix.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : prefix.substr(0, end + 1);
}

// Looks at the very last byte only, so a text with a trailing blank does not count as ended.
bool EndsSentence(const std::string& text) {
    if (text.empty()) return false;
    const char last = text.back();
    return last == '.' || last == '?' || last == '!' || last == '"' || last == '\'';
}

// An empty text answers no, since text[0] is then the terminating NUL. So does a text that starts
// with a non-ASCII character.
bool StartsSentence(const std::string& text) {
    const char first = text[0];
    return (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9') || first == '(';
}

// Joined with one blank unless the paragraph ends with one already.
void Continue(std::string& paragraph, const std::string& text) {
    if (!paragraph.empty() && paragraph.back() != ' ') paragraph += ' ';
    paragraph += text;
}

}  // namespace

// Only a reference is kept, so the engine must outlive the builder.
TranslatedMailBuilder::TranslatedMailBuilder(Tenzo2000Engine& engine) : engine_(engine) {}

std::string TranslatedMailBuilder::FailureNotice(int result) {
    UINT id = 0;
    switch (result) {
        case Tenzo2000Engine::kNotOpen: id = IDS_REPORT_ENGINE_PROBLEM; break;
        case Tenzo2000Engine::kSourceTooLong: id = IDS_REPORT_PARSE_FAILED; break;
        case Tenzo2000Engine::kEngineFailed: id = IDS_REPORT_ENGINE_ERROR; break;
        case Tenzo2000Engine::kTranslationTooLong: id = IDS_REPORT_RESULT_FAILED; break;
        default: return BuiltInNotice();
    }
    std::string text;
    if (!LoadResourceString(id, text)) return BuiltInNotice();
    // The resource text is read as code page 932, but the bodies it goes into are UTF-8.
    return ToNarrow(ToWide(text, 932), CP_UTF8);
}

bool TranslatedMailBuilder::TranslateText(const std::string& source, std::string& out, unsigned limit) {
    // Paragraphs go on several threads at once: each call has its own buffer.
    std::vector<char> buffer(std::max<std::size_t>(limit, 1));
    // The result carries two meanings: zero or more is the length of the translation in the
    // buffer, a negative value is the error code that picks the notice. The source goes in as a C
    // string and therefore ends at its first NUL.
    const int result = engine_.Translate(source.c_str(), limit, buffer.data());
    if (result < 0) {
        out = FailureNotice(result);
        return false;
    }
    out.assign(buffer.data(), static_cast<std::size_t>(result));
    return true;
}

void TranslatedMailBuilder::WrapTranslation(const std::string& prefix, const std::string& translation, Lines& out) {
    // A prefix that fills the whole line leaves a width of 0; each line then still takes one
    // character, so the loop always gets on.
    const std::size_t width = prefix.size() < kLineWidth ? kLineWidth - prefix.size() : 0;
    const auto emit = [&](std::size_t from, std::size_t to) {
        std::string line;
        line.reserve(prefix.size() + (to - from));
        line.append(prefix).append(translation, from, to - from);
        out.push_back(std::move(line));
    };
    // A line ends before the first character that finds it past the width,
    // counted as the text would take in Shift_JIS; no character is cut.
    std::size_t start = 0;
    std::size_t used = 0;
    for (std::size_t at = 0; at < translation.size();) {
        // The min keeps a character cut off at the end of the text from reaching past it.
        const std::size_t length =
            std::min(CharacterLength(static_cast<unsigned char>(translation[at])), translation.size() - at);
        if (used > width) {
            emit(start, at);
            start = at;
            used = 0;
        }
        used += ShiftJisWidth(std::string_view(translation).substr(at, length));
        at += length;
    }
    // What remains after the last cut; an empty translation adds no line at all.
    if (start < translation.size()) emit(start, translation.size());
}

// Works in three steps: group the lines into paragraphs, translate these in parallel, then merge.
// For the lines "a", "b", "" and "c" the paragraphs get the positions 2 and 4, and the result is
// a, b, first translation, "", c, second translation.
Lines TranslatedMailBuilder::TranslateBodies(const std::vector<MailBody>& bodies) {
    // The lines as they stay, each paragraph marked where its translation goes.
    struct Paragraph {
        std::size_t at;  // the line its translation follows
        std::string prefix;
        std::string text;
        std::string translation;
        bool translated = false;
    };
    Lines source;
    std::vector<Paragraph> paragraphs;
    std::string prefix;
    std::string text;
    // Closes the paragraph before the current line is pushed, so source.size() is the number of
    // lines up to its end. It leaves `text` alone: whoever calls it inside the loop must set or
    // clear it, or the same text would be translated twice.
    const auto flush = [&] {
        if (text.empty()) return;
        paragraphs.push_back({source.size(), prefix, text, {}, false});
    };
    for (const MailBody& body : bodies) {
        const std::string& p = body.m_prefix;
        const std::string& t = body.m_text;
        // A line without text stays as it is and ends the paragraph; text.empty() in flush keeps
        // runs of such lines from making empty paragraphs.
        if (t.empty()) {
            flush();
            source.push_back(p);
            prefix = p;
            text.clear();
            continue;
        }
        if (TrimmedPrefix(p) != TrimmedPrefix(prefix)) {
            // The quoting changed.
            flush();
            prefix = p;
            text = t;
        } else if (p == prefix) {
            text += ' ';
            text += t;
        } else if (text.empty()) {
            prefix = p;
            text = t;
        } else if (p.size() < prefix.size()) {
            // Indented less than the paragraph's first line.
            Continue(text, t);
            prefix = p;
        } else if (p.back() == ' ' && p.size() == prefix.size() + 1) {
            // Indented by one more blank: a new sentence at the start of the line begins a paragraph.
            if (StartsSentence(t) && EndsSentence(text)) {
                // The prefix stays the shorter one, so following lines without the extra blank
                // still join this new paragraph.
                flush();
                text = t;
            } else {
                Continue(text, t);
                prefix = p;
            }
        } else {
            // Only an indentation deeper by two or more blanks gets here, and it always starts a
            // paragraph.
            flush();
            prefix = p;
            text = t;
        }
        source.push_back(body.GetLine());
    }
    flush();

    // Each paragraph is a translation of its own, so they can go at once.
    std::atomic<std::size_t> next{0};
    // fetch_add gives each index to one thread only, so every paragraph has a single writer and no
    // lock is needed. The vector must not grow from here on.
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < paragraphs.size();) {
            Paragraph& paragraph = paragraphs[i];
            paragraph.translated = TranslateText(paragraph.text, paragraph.translation, kParagraphLimit);
        }
    };
    // hardware_concurrency may return 0 when it does not know, hence the lower bound of 1. With 3
    // paragraphs on 16 cores this gives 3 threads: two helpers and the calling one.
    const std::size_t threadCount =
        std::min<std::size_t>(paragraphs.size(), std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
    const std::size_t helpers = threadCount > 0 ? threadCount - 1 : 0;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back([&] {
                // COM is initialised per thread, so each helper has to do it before its first
                // engine call.
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                work();
                CoUninitialize();
            });
        } catch (...) {
            break;  // this thread does the rest
        }
    }
    work();
    // The helpers use locals of this function by reference, and the merge below reads what they
    // wrote, so all must have ended first.
    for (std::thread& thread : threads) thread.join();

    Lines out;
    std::size_t line = 0;
    for (const Paragraph& paragraph : paragraphs) {
        // Paragraphs were recorded in line order, so one pass over the source is enough.
        for (; line < paragraph.at; ++line) out.push_back(std::move(source[line]));
        if (paragraph.translated) {
            WrapTranslation("|" + paragraph.prefix, paragraph.translation, out);
        } else {
            // A failure notice goes in as one line, without prefix or wrapping.
            out.push_back(paragraph.translation);
        }
    }
    for (; line < source.size(); ++line) out.push_back(std::move(source[line]));
    return out;
}

bool TranslatedMailBuilder::TranslatePlainPart(EMail2& mail, int i, int count) {
    std::vector<MailBody> bodies;
    mail.GetPartBodies(i, bodies);
    std::string sourceCharset;
    Lines source;
    mail.GetPartSource(i, sourceCharset, source);
    const Lines lines = TranslateBodies(bodies);
    if (!mail.SetPartLines(i, lines)) return false;
    // A mail with a single part passes -1 in place of the part number.
    mail.SetHeader(count == 1 ? -1 : i, "Content-Type", TypeOf("text/plain", sourceCharset, lines));
    return true;
}

bool TranslatedMailBuilder::TranslateHtmlPart(EMail2& mail, int i, int count) {
    Lines lines;
    mail.GetPartLines(i, lines);
    std::string text;
    EMail2::JoinLines(lines, text);
    engine_.SetHTMLMode(true);
    std::string out;
    // On failure `out` holds the plain notice, which is wrapped as a page because the part stays
    // text/html.
    if (!TranslateText(text, out, kHtmlLimit)) out = "<HTML><HEAD><BODY>\n" + out + "\n</BODY></HEAD></HTML>\n";
    // The mode belongs to the shared engine, and a plain part may come next, so it has to be off
    // again by then.
    engine_.SetHTMLMode(false);
    lines.clear();
    EMail2::SplitLines(out, lines);
    if (!mail.SetPartLines(i, lines)) return false;
    std::string sourceCharset;
    Lines source;
    mail.GetPartSource(i, sourceCharset, source);
    mail.SetHeader(count == 1 ? -1 : i, "Content-Type", TypeOf("text/html", sourceCharset, lines));
    return true;
}

bool TranslatedMailBuilder::BuildTranslatedMail(EMail2& mail) {
    if (mail.m_flat) return BuildTranslatedFlatMail(mail);
    try {
        const int count = mail.GetPartCount();
        for (int i = 0; i < count; ++i) {
            // Parts that are not text, and text of any kind but 1 (plain) and 2 (HTML), stay
            // untouched.
            if (!mail.IsTextPart(i)) continue;
            const int kind = mail.GetPartKind(i);
            if (kind == 2 && !TranslateHtmlPart(mail, i, count)) return false;
            if (kind == 1 && !TranslatePlainPart(mail, i, count)) return false;
        }
        mail.AddSubjectPrefix(kSubjectMarker);  // a mail without Subject stays without one
        return true;
    } catch (...) {
        return false;
    }
}

bool TranslatedMailBuilder::BuildTranslatedFlatMail(EMail2& mail) {
    try {
        // Through the Email base the body is read and written as a whole, with no part number.
        Email& flat = mail;
        std::vector<MailBody> bodies;
        flat.GetBodies(bodies);
        const Lines lines = TranslateBodies(bodies);
        if (!flat.SetBodyLines(lines)) return false;
        flat.SetHeader("Content-Type", TypeOf("text/plain", flat.m_textCharset, lines));
        flat.AddSubjectPrefix(kSubjectMarker);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mv::mail
