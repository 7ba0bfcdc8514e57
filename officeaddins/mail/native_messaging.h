#pragma once
// The mail program's native-messaging framing: each message is a 32-bit
// length in native byte order followed by that many bytes of UTF-8 JSON.

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mv::officeaddins::mail {

// The largest message the host reads (a 20 MB mail fits with room to spare).
inline constexpr std::uint32_t kMaxIncomingMessage = 64u * 1024 * 1024;
// The mail program takes no message from a host above 1 MB.
inline constexpr std::size_t kMaxOutgoingMessage = 1024 * 1024;
// An answer above the limit travels in pieces of at most this many bytes of its JSON text.
inline constexpr std::size_t kChunkBytes = 400 * 1024;

enum class ReadResult { Message, End, TooLarge, Broken };

// Reads one message into `message`. A message above `limit` is read past and
// dropped (TooLarge), so the next one can still be served; End at a clean end
// of input, Broken for input that stops inside a message.
ReadResult ReadNativeMessage(std::istream& in, std::string& message, std::uint32_t limit = kMaxIncomingMessage);

void WriteNativeMessage(std::ostream& out, std::string_view message);

// The answer as messages the mail program accepts: the text itself when it
// fits, otherwise pieces {"id":…,"chunk":i,"chunks":n,"part":"…"} whose
// parts, joined, give the text (cut only between UTF-8 characters).
std::vector<std::string> FrameAnswer(const std::string& json, long long id, std::size_t chunkBytes = kChunkBytes);
// The same messages handed to `emit` one at a time as they are made.
void ForEachAnswerPiece(const std::string& json, long long id, const std::function<void(const std::string&)>& emit,
                        std::size_t chunkBytes = kChunkBytes);

// Bytes carried as a JS "binary string" (one character per byte) and back.
std::string BinaryStringToBytes(std::string_view utf8);
std::string BytesToBinaryString(std::string_view bytes);

}  // namespace mv::officeaddins::mail
