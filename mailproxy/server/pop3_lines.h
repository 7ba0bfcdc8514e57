#pragma once
// Cutting POP3 lines out of received bytes: the mail program's command lines
// and the mail server's reply lines, both ended by CR LF, which may arrive
// cut anywhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace mv::mail {

enum class LineCut { kLine, kNeedMore, kTooLong };

// The first line of `buffer`, ended by CR LF or LF alone (removed from the
// buffer too); kTooLong when the line, or the bytes without a line end, pass
// `limit`.
LineCut TakeCommandLine(std::string& buffer, std::string& line, std::size_t limit);

// A command line with its arguments separated by single blanks and no
// trailing blanks: the keyword and the arguments the server will see, so
// that the proxy knows whether the answer has one line or many.
std::string CanonicalCommand(const std::string& line);

// Received bytes not taken yet: added at the back, taken from the front
// without moving the rest for every line.
class ReceivedBytes {
public:
    void Append(const char* data, std::size_t size);
    std::string_view View() const { return std::string_view(m_bytes).substr(m_start); }
    std::size_t size() const { return m_bytes.size() - m_start; }
    void Drop(std::size_t count) { m_start += count; }

private:
    std::string m_bytes;
    std::size_t m_start = 0;
};

// Moves bytes from the front of `queue` into `pending` up to the first CR LF,
// which ends the line (the line is then in `pending`). A CR at the very end
// stays in the queue until its LF may come. kTooLong when `pending` passes `limit`.
LineCut TakeReplyLine(ReceivedBytes& queue, std::string& pending, std::size_t limit);

}  // namespace mv::mail
