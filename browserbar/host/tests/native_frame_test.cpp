/*
 * Tests the framing between browser and host: a four-byte length in the machine's byte order, then
 * that many bytes of text. Length and Frame build such bytes, and Input puts them in a memory file
 * that ReadFrame reads through a descriptor. ParseMessage is checked on bare texts, and WriteFrame
 * through a pipe whose other end ReadFrame reads.
 */
#include "browserbar/host/native_frame.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace mv::browserbar::host {
namespace {

// A descriptor that reads back the given bytes.
class Input {
public:
    explicit Input(const std::string& bytes) : fd_(memfd_create("frames", 0)) {
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Writing leaves the offset at the end; without going back, the first read would find no
        // bytes.
        lseek(fd_, 0, SEEK_SET);
    }
    ~Input() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

// On a little-endian machine 10 becomes the bytes 0A 00 00 00.
std::string Length(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

std::string Frame(const std::string& text) { return Length(static_cast<std::uint32_t>(text.size())) + text; }

TEST(NativeFrame, ReadsFramesThenTheEnd) {
    Input input(Frame(R"({"kind":"open"})") + Frame(""));
    std::string text;
    EXPECT_EQ(ReadFrame(input.fd(), text), FrameRead::Frame);
    EXPECT_EQ(text, R"({"kind":"open"})");
    // A zero length is a frame with empty text, not the end. The same string is passed again, so
    // ReadFrame must replace the earlier message.
    EXPECT_EQ(ReadFrame(input.fd(), text), FrameRead::Frame);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadFrame(input.fd(), text), FrameRead::End);
}

TEST(NativeFrame, TruncatedAndOversizedFrames) {
    struct Case {
        const char* name;
        std::string bytes;
        FrameRead expected;
    };
    // Length(10) with three bytes lacks seven. Half a length is Truncated and not End, because a
    // frame had begun.
    const Case cases[] = {
        {"length runs past the end", Length(10) + "abc", FrameRead::Truncated},
        {"half a length", std::string("\x05\x00", 2), FrameRead::Truncated},
        {"0xFFFFFFFF", Length(0xFFFFFFFFu) + "x", FrameRead::Refused},
        {"just above 16 MiB", Length(kMaxIncomingFrame + 1) + "x", FrameRead::Refused},
    };
    for (const auto& c : cases) {
        Input input(c.bytes);
        std::string text;
        EXPECT_EQ(ReadFrame(input.fd(), text), c.expected) << c.name;
        // Refused before anything was allocated for the frame.
        if (c.expected == FrameRead::Refused) {
            // An untouched string still has the capacity it was constructed with.
            EXPECT_EQ(text.capacity(), std::string().capacity()) << c.name;
        }
    }
}

TEST(NativeFrame, OnlyStrictObjectsWithAKindAreMessages) {
    // The brackets balance, so this is well-formed JSON nested 100,000 deep; it must be refused
    // without exhausting the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Among the bad UTF-8, C3 lacks its continuation byte, C0 AF is a two-byte form of "/", and ED
    // A0 80 encodes the surrogate D800.
    const Case cases[] = {
        {"message", R"({"kind":"open","bar":"vertical"})", true},
        {"Japanese text", "{\"kind\":\"show\",\"text\":\"\xE7\xBF\xBB\xE8\xA8\xB3\"}", true},
        {"pair escape", R"({"kind":"show","text":"\ud83d\ude00"})", true},
        {"not JSON", "open", false},
        {"array", R"(["kind","open"])", false},
        {"no kind", R"({"bar":"vertical"})", false},
        {"kind not a string", R"({"kind":3})", false},
        {"trailing garbage", R"({"kind":"open"} x)", false},
        {"comment", R"({"kind":"open"} // c)", false},
        {"nested brackets", deep, false},
        {"invalid UTF-8", "{\"kind\":\"show\",\"text\":\"\xC3\x28\"}", false},
        {"overlong", "{\"kind\":\"show\",\"text\":\"\xC0\xAF\"}", false},
        {"encoded surrogate", "{\"kind\":\"show\",\"text\":\"\xED\xA0\x80\"}", false},
        {"lone surrogate escape", R"({"kind":"show","text":"\ud800"})", false},
        {"lone surrogate in a name", R"({"kind":"show","\udc00":1})", false},
    };
    for (const auto& c : cases) {
        Json::Value message;
        EXPECT_EQ(ParseMessage(c.text, message), c.accepted) << c.name;
    }
}

TEST(NativeFrame, WritesUpToChromiumsLimit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Json::Value message(Json::objectValue);
    message["kind"] = "append";
    // The value alone fills the limit, so the names and quotes around it push the message over.
    message["html"] = std::string(kMaxOutgoingFrame, 'x');
    EXPECT_FALSE(WriteFrame(fds[1], message));
    message["html"] = "\xE7\xBF\xBB";
    ASSERT_TRUE(WriteFrame(fds[1], message));
    ::close(fds[1]);
    std::string text;
    ASSERT_EQ(ReadFrame(fds[0], text), FrameRead::Frame);
    // The names come out sorted, not in the order they were set, and the Japanese stays raw UTF-8.
    // Getting this frame first also shows that the refused message left no bytes in the pipe.
    EXPECT_EQ(text, "{\"html\":\"\xE7\xBF\xBB\",\"kind\":\"append\"}");
    // Closing the write end above makes this read return End instead of blocking.
    EXPECT_EQ(ReadFrame(fds[0], text), FrameRead::End);
    ::close(fds[0]);
}

}  // namespace
}  // namespace mv::browserbar::host
