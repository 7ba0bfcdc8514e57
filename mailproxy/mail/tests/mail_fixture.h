#pragma once
// Mails for the tests: wire lines from text or from a fixture file, and
// the model's written lines back as wire text.

#include <string>

#include "mailproxy/mail/mail_lines.h"

namespace mv::mail::testing {

// Lines cut at CR LF (the text's last CR LF ends the last line).
Lines WireLines(const std::string& text);
Lines FixtureWireLines(const std::string& name);
std::string WireText(const LineQueue& lines);
std::string WireText(const Lines& lines);

}  // namespace mv::mail::testing
