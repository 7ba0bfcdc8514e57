#pragma once
// Cutting POP3 lines out of received bytes: the mail program's command lines
// and the mail server's reply lines, both ended by CR LF, which may arrive
// cut anywhere.
#include <cstddef>
#include <deque>
#include <string>

namespace mv::mail {

enum class LineCut { kLine, kNeedMore, kTooLong };

// The first line of `buffer` (its CR LF removed from the buffer too); kTooLong
// when the line, or the bytes without a line end, pass `limit`.
LineCut TakeCommandLine(std::string& buffer, std::string& line, std::size_t limit);

// Moves bytes from the front of `queue` into `pending` up to the first CR LF,
// which ends the line (the line is then in `pending`). A CR at the very end
// stays in the queue until its LF may come. kTooLong when `pending` passes `limit`.
LineCut TakeReplyLine(std::deque<char>& queue, std::string& pending, std::size_t limit);

}  // namespace mv::mail
