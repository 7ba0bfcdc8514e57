#include "mailproxy/server/pop3_lines.h"

#include <algorithm>

namespace mv::mail {

LineCut TakeCommandLine(std::string& buffer, std::string& line, std::size_t limit) {
    const std::size_t end = buffer.find("\r\n");
    if (end == std::string::npos) return buffer.size() > limit + 1 ? LineCut::kTooLong : LineCut::kNeedMore;
    if (end > limit) return LineCut::kTooLong;
    line = buffer.substr(0, end);
    buffer.erase(0, end + 2);
    return LineCut::kLine;
}

void ReceivedBytes::Append(const char* data, std::size_t size) {
    // What was taken goes once it is the larger part, so that moving the rest is rare.
    if (m_start > 0 && m_start >= m_bytes.size() - m_start) {
        m_bytes.erase(0, m_start);
        m_start = 0;
    }
    m_bytes.append(data, size);
}

LineCut TakeReplyLine(ReceivedBytes& queue, std::string& pending, std::size_t limit) {
    for (;;) {
        // The bytes up to the next CR move in one piece.
        const std::string_view bytes = queue.View();
        const std::size_t before = std::min(bytes.find('\r'), bytes.size());
        if (pending.size() + before > limit) {
            const std::size_t taken = limit + 1 - pending.size();
            pending.append(bytes.substr(0, taken));
            queue.Drop(taken);
            return LineCut::kTooLong;
        }
        pending.append(bytes.substr(0, before));
        queue.Drop(before);
        if (bytes.size() - before < 2) return LineCut::kNeedMore;  // a CR's LF may come with the next reception
        if (bytes[before + 1] == '\n') {
            queue.Drop(2);
            return LineCut::kLine;
        }
        pending.push_back('\r');
        queue.Drop(1);
        if (pending.size() > limit) return LineCut::kTooLong;
    }
}

}  // namespace mv::mail
