/*
 * Carries JSON messages over file descriptors, each as a four-byte length in the machine's byte
 * order followed by that many bytes of text. Incoming data passes through ReadFrame, which only
 * cuts out the bytes, and then ParseMessage, which checks them and builds the object. WriteFrame
 * does the reverse in one call. No state is held here, so the position in the stream is the only
 * thing that links one frame to the next.
 */
#include "browserbar/host/native_frame.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

namespace mv::browserbar::host {

namespace {

// Fills `size` bytes; the count read before the input ended otherwise.
std::size_t ReadFully(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, buffer + done, size - done);
        // A signal that interrupts the call is no failure; the read resumes after the bytes
        // already stored.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool WriteFully(int fd, const char* buffer, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Json's parser accepts "\ud800" alone and turns it into bytes that are not
// UTF-8; such a message is refused as the raw bytes would be.
bool HasLoneSurrogate(const Json::Value& value) {
    if (value.isString()) return !IsValidUtf8(value.asString());
    if (value.isObject()) {
        // Member names are strings from the parser too, so they get the same test as values. The
        // recursion goes no deeper than the nesting limit ParseMessage sets.
        for (const auto& name : value.getMemberNames()) {
            if (!IsValidUtf8(name) || HasLoneSurrogate(value[name])) return true;
        }
    } else if (value.isArray()) {
        for (const auto& item : value) {
            if (HasLoneSurrogate(item)) return true;
        }
    }
    return false;
}

}  // namespace

FrameRead ReadFrame(int fd, std::string& text) {
    std::uint32_t length = 0;
    std::size_t got = ReadFully(fd, reinterpret_cast<char*>(&length), sizeof length);
    // Not one byte of a header means the input ended between frames; one to three bytes mean it
    // broke off inside one.
    if (got == 0) return FrameRead::End;
    if (got < sizeof length) return FrameRead::Truncated;
    // Tested before the resize, so an announced length can't force a larger allocation. The body
    // stays unread, so the descriptor no longer stands at the start of a frame.
    if (length > kMaxIncomingFrame) return FrameRead::Refused;
    text.resize(length);
    if (ReadFully(fd, text.data(), length) < length) return FrameRead::Truncated;
    return FrameRead::Frame;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its followers must all be there: E2 82 at the end leaves 2 bytes with
        // extra 2, and is refused.
        if (static_cast<std::size_t>(end - p) <= extra) return false;
        for (std::size_t i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // Each follower adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Refuses codes written longer than needed (E0 80 80 gives 0), those past the last code
        // point (F4 90 80 80 gives 0x110000) and surrogates (ED A0 80 gives 0xD800).
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        p += extra + 1;
    }
    return true;
}

bool ParseMessage(std::string_view text, Json::Value& message) {
    if (!IsValidUtf8(text)) return false;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // Set after strictMode, which writes a stackLimit of its own.
    builder["stackLimit"] = kMaxJsonNesting;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &message, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;  // the nesting limit throws rather than failing
    }
    // The object test comes first because looking up a name in an array or a string throws.
    return message.isObject() && message["kind"].isString() && !HasLoneSurrogate(message);
}

std::string SerializeMessage(const Json::Value& message) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, message);
}

bool WriteFrame(int fd, const Json::Value& message) {
    std::string text = SerializeMessage(message);
    // Checked before the first byte is written, so a refused message leaves the output at a frame
    // boundary.
    if (text.size() > kMaxOutgoingFrame) return false;
    auto length = static_cast<std::uint32_t>(text.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    return WriteFully(fd, header, sizeof header) && WriteFully(fd, text.data(), text.size());
}

}  // namespace mv::browserbar::host
