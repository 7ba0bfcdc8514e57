#pragma once
// Copies of stored mails carrying a translation. Stored mails cannot be
// edited in the mail program, so a translation becomes a new raw mail built
// from the original through the mail model: every line the model does not
// change comes out as it went in, attachments among them.

#include <string>
#include <string_view>

namespace mv::officeaddins::mail {

// The kind of a stored message, in the classes the add-in's checks know.
inline constexpr int kClassMail = 43;
inline constexpr int kClassPost = 45;
inline constexpr int kClassMeetingRequest = 53;

// A post for a message of a news or feed account, a meeting request for a
// message carrying a calendar invitation, otherwise a mail.
int MessageClass(std::string_view rawMail, bool newsOrFeedAccount);

// The mail's plain-text body (the first text/plain part that is no
// attachment) decoded to UTF-8; false when the mail has none (an HTML-only
// mail) or its character set cannot be read.
bool PlainTextBody(std::string_view rawMail, std::string& text);

// The copy a list translation makes: `marker` directly before the subject
// (encoded as the original), a new Message-ID, `translation` (UTF-8) as the
// only text part; every other part is kept. False when the mail has no
// plain-text part.
bool BuildTranslatedCopy(std::string_view rawMail, std::string_view marker, std::string_view translation,
                         std::string& copy);

// The copy that replaces a displayed mail: its text part reads the old text,
// CR LF, "------------", CR LF and the translation; an HTML alternative gets
// the same separator and translation, escaped, before its body ends. A new
// Message-ID; every other part kept. False when the mail has no plain-text part.
bool BuildAppendedCopy(std::string_view rawMail, std::string_view translation, std::string& copy);

}  // namespace mv::officeaddins::mail
