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

LineCut TakeReplyLine(std::deque<char>& queue, std::string& pending, std::size_t limit) {
    for (;;) {
        // The bytes up to the next CR move in one piece.
        const auto cr = std::find(queue.begin(), queue.end(), '\r');
        const auto before = static_cast<std::size_t>(cr - queue.begin());
        if (pending.size() + before > limit) {
            const auto taken = static_cast<std::ptrdiff_t>(limit + 1 - pending.size());
            pending.append(queue.begin(), queue.begin() + taken);
            queue.erase(queue.begin(), queue.begin() + taken);
            return LineCut::kTooLong;
        }
        pending.append(queue.begin(), cr);
        queue.erase(queue.begin(), cr);
        if (queue.size() < 2) return LineCut::kNeedMore;  // a CR's LF may come with the next reception
        if (queue[1] == '\n') {
            queue.erase(queue.begin(), queue.begin() + 2);
            return LineCut::kLine;
        }
        pending.push_back('\r');
        queue.pop_front();
        if (pending.size() > limit) return LineCut::kTooLong;
    }
}

}  // namespace mv::mail
