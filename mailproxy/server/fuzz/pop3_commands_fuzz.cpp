// Random command lines to the server of translated mails over a mailbox of
// three mails: no crash, no hang; every command is answered, an answer
// begins with "+OK" or "-ERR", no reply line holds a line end, and a
// multi-line answer ends with its "." line. The relay's command words and
// capability filter see the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mailproxy/mail/email2.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/server/pop3_translate_thread.h"
#include "mailproxy/server/translate_agent.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

mv::mail::EMail2 Mail(int number) {
    mv::mail::EMail2 mail;
    mail.SetMail({"From: sender@example.org", "Subject: Note " + std::to_string(number), "",
                  "First line of the mail.", ".A line that begins with a dot.", "Last line."});
    return mail;
}

bool IsMultiLine(const std::string& word, const std::string& argument) {
    const auto is = [&](const char* name) {
        if (word.size() != std::string_view(name).size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((word[i] & ~0x20) != name[i]) return false;
        return true;
    };
    return is("CAPA") || is("RETR") || is("TOP") || ((is("LIST") || is("UIDL")) && argument.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One translation thread for the run: the agent only refers to it, and
    // gives it nothing back without EndSession.
    static mv::mail::Pop3TranslateThread* translateThread = new mv::mail::Pop3TranslateThread();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    mv::mail::TranslateAgent agent(*translateThread);
    for (int number = 1; number <= 3; ++number) agent.AddMail(Mail(number));
    std::string greeting;
    Check(agent.ReadReply(greeting) && greeting.rfind("+OK", 0) == 0);

    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string line(input.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        const std::string word = mv::mail::CommandWord(line);
        const std::string argument = mv::mail::CommandArgument(line);
        Check(word.find(' ') == std::string::npos && word.size() <= line.size());
        static_cast<void>(mv::mail::CapabilityCarried(line));

        if (!agent.SendCommand(line)) continue;  // unknown: the connection answers it
        std::string reply;
        Check(agent.ReadReply(reply));
        const bool positive = reply.rfind("+OK", 0) == 0;
        Check(positive || reply.rfind("-ERR", 0) == 0);
        std::string last = reply;
        std::size_t lines = 1;
        while (agent.ReadReply(reply)) {
            Check(reply.find_first_of("\r\n") == std::string::npos);
            last = reply;
            ++lines;
        }
        if (lines > 1) Check(positive && last == ".");
        if (positive && IsMultiLine(word, argument)) Check(lines > 1);
    }
    agent.Stop();
    return 0;
}
