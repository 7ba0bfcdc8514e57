/*
 * Converts between wire text and lines for the mail tests; dots are neither doubled nor undoubled
 * here, so callers do that themselves.
 */
#include "mailproxy/mail/tests/mail_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mv::mail::testing {

Lines WireLines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Text without a final CR LF puts start two past the end, which still stops the loop:
        // "a\r\nb" gives "a" and "b".
        start = end + 2;
    }
    return lines;
}

Lines FixtureWireLines(const std::string& name) {
    std::ifstream in(std::string(MV_TEST_SOURCE_DIR) + "/fixtures/" + name, std::ios::binary);
    // Throwing keeps a missing file from passing as an empty mail.
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return WireLines(text.str());
}

template <typename Container>
std::string Join(const Container& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string WireText(const LineQueue& lines) { return Join(lines); }
std::string WireText(const Lines& lines) { return Join(lines); }

}  // namespace mv::mail::testing
