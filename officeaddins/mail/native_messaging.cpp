/*
 * Reads and writes length-prefixed messages, splits answers too large for one message, and
 * converts raw bytes to and from text that JSON can carry. Nothing is kept between calls, so a
 * caller writing to one stream from several threads has to serialize the writes itself. The two
 * byte conversions are inverse for any bytes: what BytesToBinaryString produces,
 * BinaryStringToBytes restores.
 */
#include "officeaddins/mail/native_messaging.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace mv::officeaddins::mail {

ReadResult ReadNativeMessage(std::istream& in, std::string& message, std::uint32_t limit) {
    char header[4];
    in.read(header, 4);
    // No byte at all is a clean end; one to three bytes are a header cut short.
    if (in.gcount() == 0) return ReadResult::End;
    if (in.gcount() != 4) return ReadResult::Broken;
    std::uint32_t length = 0;
    std::memcpy(&length, header, 4);
    if (length > limit) {
        // Reading past in blocks keeps memory small whatever length is announced: 150,000 bytes go
        // in steps of 65,536, 65,536 and 18,928.
        char sink[64 * 1024];
        for (std::uint32_t left = length; left > 0;) {
            const std::uint32_t step = left < sizeof sink ? left : static_cast<std::uint32_t>(sizeof sink);
            in.read(sink, step);
            if (in.gcount() != static_cast<std::streamsize>(step)) return ReadResult::Broken;
            left -= step;
        }
        message.clear();
        return ReadResult::TooLarge;
    }
    message.resize(length);
    in.read(message.data(), length);
    if (in.gcount() != static_cast<std::streamsize>(length)) return ReadResult::Broken;
    return ReadResult::Message;
}

void WriteNativeMessage(std::ostream& out, std::string_view message) {
    const auto length = static_cast<std::uint32_t>(message.size());
    char header[4];
    std::memcpy(header, &length, 4);
    out.write(header, 4);
    out.write(message.data(), static_cast<std::streamsize>(message.size()));
    // Without the flush the message could wait in the buffer while the other side waits for it.
    out.flush();
}

void ForEachAnswerPiece(const std::string& json, long long id, const std::function<void(const std::string&)>& emit,
                        std::size_t chunkBytes) {
    if (json.size() <= kMaxOutgoingMessage) {
        emit(json);
        return;
    }
    // Where each piece ends, cut only between UTF-8 characters.
    std::vector<std::size_t> ends;
    // All cuts are found first because each piece states the total count. `chunkBytes` must be at
    // least 1 for the loop to advance.
    for (std::size_t at = 0; at < json.size();) {
        std::size_t end = at + chunkBytes < json.size() ? at + chunkBytes : json.size();
        while (end < json.size() && end > at + 1 && (static_cast<unsigned char>(json[end]) & 0xC0) == 0x80) --end;
        // With a chunk size of 10 and a three-byte character at offsets 9 to 11, the cut moves
        // from 10 back to 9, and the character opens the next piece.
        ends.push_back(end);
        at = end;
    }
    for (std::size_t i = 0, at = 0; i < ends.size(); at = ends[i++]) {
        // Dumping escapes the quotes and backslashes of the part again. In the worst case a
        // default piece of 409,600 bytes doubles to 819,200, still below the 1,048,576 allowed.
        const nlohmann::json chunk = {{"id", id}, {"chunk", i}, {"chunks", ends.size()}, {"part", json.substr(at, ends[i] - at)}};
        emit(chunk.dump());
    }
}

std::vector<std::string> FrameAnswer(const std::string& json, long long id, std::size_t chunkBytes) {
    std::vector<std::string> out;
    ForEachAnswerPiece(json, id, [&out](const std::string& piece) { out.push_back(piece); }, chunkBytes);
    return out;
}

std::string BinaryStringToBytes(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Only U+0080 to U+00FF stand for bytes; anything wider is no byte and becomes "?".
            const unsigned value = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            // C3 A9 gives 0xC0 | 0x29 = 0xE9, one byte; C4 80 gives 0x100 and becomes "?".
            bytes += value <= 0xFF ? static_cast<char>(value) : '?';
            ++i;
        } else {
            // The continuation bytes are skipped too, so a wider character leaves a single "?".
            bytes += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return bytes;
}

std::string BytesToBinaryString(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            utf8 += ch;
        } else {
            // The reverse split: 0xE9 becomes C3 and A9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace mv::officeaddins::mail
