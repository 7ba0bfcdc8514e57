// The rule text reader over any bytes: no crash, no hang, and what it read
// writes out as a text that reads back whole and writes the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mailproxy/translate/mail_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mv::mail::MailRuleList list;
    list.Parse(text);
    std::string written;
    list.Write(written);
    mv::mail::MailRuleList again;
    if (!again.Parse(written) || again.m_rules.size() != list.m_rules.size()) std::abort();
    std::string rewritten;
    again.Write(rewritten);
    if (rewritten != written) std::abort();
    return 0;
}
