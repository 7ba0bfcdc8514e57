#pragma once
// Turns a chosen mail into its translated form, in place: every plain-text
// paragraph is followed by its translation in lines marked "|" and its quote
// prefix, an HTML body is replaced by its translation, each translated body
// is declared in a charset that holds all its text (ISO-2022-JP for Japanese
// and English) and the subject gets "TR: ". The text bodies are UTF-8
// without transfer encoding when it runs.
#include <string>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/translate/tenzo2000_engine.h"

namespace mv::mail {

class TranslatedMailBuilder {
public:
    static constexpr unsigned kParagraphLimit = 32768;
    static constexpr unsigned kHtmlLimit = 131072;
    // Paragraphs translated at once, at most.
    static constexpr unsigned kMostThreads = 8;
    static constexpr std::size_t kLineWidth = 72;

    explicit TranslatedMailBuilder(Tenzo2000Engine& engine);

    // A MIME mail part by part (a flat one goes to BuildTranslatedFlatMail).
    bool BuildTranslatedMail(EMail2& mail);
    // A text/plain mail as one body.
    bool BuildTranslatedFlatMail(EMail2& mail);
    // True with the translation, or false with the failure notice in `out`.
    bool TranslateText(const std::string& source, std::string& out, unsigned limit);
    // The translation cut into lines of `prefix` and at most 72 bytes in all,
    // counted as in Shift_JIS (one character more when the last one is
    // double-byte), appended to `out`.
    static void WrapTranslation(const std::string& prefix, const std::string& translation, Lines& out);
    // The body entries regrouped into paragraphs, each followed by its translation.
    Lines TranslateBodies(const std::vector<MailBody>& bodies);
    // The notice put in place of a translation that failed with `result`.
    static std::string FailureNotice(int result);

private:
    bool TranslatePlainPart(EMail2& mail, int i, int count);
    bool TranslateHtmlPart(EMail2& mail, int i, int count);

    Tenzo2000Engine& engine_;
};

}  // namespace mv::mail
