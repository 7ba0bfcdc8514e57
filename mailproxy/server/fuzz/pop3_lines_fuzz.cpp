// Command and reply lines cut out of random bytes arriving in random pieces:
// no crash, no hang; the lines with their ends (a command's CR LF or LF, a
// reply's CR LF) and what is left give back the bytes exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailproxy/server/pop3_lines.h"

namespace {

constexpr std::size_t kCommandLimit = 64;
constexpr std::size_t kReplyLimit = 256;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 17;  // the size of each arrival
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The mail program's side.
    std::string buffer;
    std::string rebuilt;
    bool tooLong = false;
    for (std::size_t at = 0; at < input.size() && !tooLong; at += piece) {
        buffer.append(input, at, piece);
        for (;;) {
            std::string line;
            const std::string before = buffer;
            const mv::mail::LineCut cut = mv::mail::TakeCommandLine(buffer, line, kCommandLimit);
            if (cut == mv::mail::LineCut::kTooLong) {
                tooLong = true;
                break;
            }
            if (cut == mv::mail::LineCut::kNeedMore) break;
            Check(line.find('\n') == std::string::npos && line.size() <= kCommandLimit);
            const std::string taken = before.substr(0, before.size() - buffer.size());
            Check(taken == line + "\r\n" || taken == line + "\n");
            rebuilt += taken;
        }
    }
    if (!tooLong) Check(rebuilt + buffer == input);

    // The mail server's side.
    mv::mail::ReceivedBytes queue;
    std::string pending;
    rebuilt.clear();
    tooLong = false;
    for (std::size_t at = 0; at < input.size() && !tooLong; at += piece) {
        const std::string arrival = input.substr(at, piece);
        queue.Append(arrival.data(), arrival.size());
        for (;;) {
            const mv::mail::LineCut cut = mv::mail::TakeReplyLine(queue, pending, kReplyLimit);
            if (cut == mv::mail::LineCut::kTooLong) {
                tooLong = true;
                break;
            }
            if (cut == mv::mail::LineCut::kNeedMore) break;
            Check(pending.find("\r\n") == std::string::npos);
            rebuilt += pending + "\r\n";
            pending.clear();
        }
    }
    if (!tooLong) Check(rebuilt + pending + std::string(queue.View()) == input);
    return 0;
}
