#pragma once
// Chromium's native-messaging frames: a 32-bit length in the machine's byte
// order, then that many bytes of UTF-8 JSON. Reading refuses a length above
// kMaxIncomingFrame before it allocates anything; writing refuses a frame
// above Chromium's own limit for host-to-browser messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <json/value.h>

namespace mv::browserbar::host {

inline constexpr std::uint32_t kMaxIncomingFrame = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxOutgoingFrame = 1024u * 1024u;
// Deeper messages are noise; none of ours nests more than a few levels.
inline constexpr unsigned kMaxJsonNesting = 64;

enum class FrameRead {
    Frame,     // `text` holds the frame's bytes
    End,       // the input ended cleanly between frames
    Truncated, // the input ended inside a frame
    Refused,   // the length was above kMaxIncomingFrame
};

// Reads one frame from the descriptor (blocking, retrying interrupted reads).
FrameRead ReadFrame(int fd, std::string& text);

// The frame's message: a JSON object with a string "kind", parsed strictly
// (no comments, no trailing garbage, valid UTF-8, at most kMaxJsonNesting
// levels). False for anything else, and `message` is then unspecified.
bool ParseMessage(std::string_view text, Json::Value& message);

// The message as compact JSON in one frame. Non-ASCII text stays UTF-8.
std::string SerializeMessage(const Json::Value& message);

// Writes the message as one frame; false when it is above kMaxOutgoingFrame
// (nothing is written) or the write failed.
bool WriteFrame(int fd, const Json::Value& message);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or code
// points above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace mv::browserbar::host
