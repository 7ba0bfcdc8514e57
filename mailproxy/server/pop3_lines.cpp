#include "mailproxy/server/pop3_lines.h"

#include <algorithm>

namespace mv::mail {

LineCut TakeCommandLine(std::string& buffer, std::string& line, std::size_t limit) {
    const std::size_t end = buffer.find('\n');
    if (end == std::string::npos) return buffer.size() > limit + 1 ? LineCut::kTooLong : LineCut::kNeedMore;
    // Mail programs that end their lines with LF alone are served too.
    const std::size_t length = end > 0 && buffer[end - 1] == '\r' ? end - 1 : end;
    if (length > limit) return LineCut::kTooLong;
    line = buffer.substr(0, length);
    buffer.erase(0, end + 1);
    return LineCut::kLine;
}

std::string CanonicalCommand(const std::string& line) {
    constexpr const char* kBlanks = " \t";
    std::size_t at = line.find_first_of(kBlanks);
    std::string canonical = line.substr(0, at);
    while (at != std::string::npos) {
        const std::size_t start = line.find_first_not_of(kBlanks, at);
        if (start == std::string::npos) break;
        at = line.find_first_of(kBlanks, start);
        canonical.append(" ").append(line, start, at == std::string::npos ? std::string::npos : at - start);
    }
    return canonical;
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
