#include "mailproxy/server/pop3_lines.h"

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
    while (!queue.empty()) {
        const char c = queue.front();
        if (c == '\r') {
            if (queue.size() == 1) return LineCut::kNeedMore;  // its LF may come with the next reception
            if (queue[1] == '\n') {
                queue.pop_front();
                queue.pop_front();
                return LineCut::kLine;
            }
        }
        pending.push_back(c);
        queue.pop_front();
        if (pending.size() > limit) return LineCut::kTooLong;
    }
    return LineCut::kNeedMore;
}

}  // namespace mv::mail
