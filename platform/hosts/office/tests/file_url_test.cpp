/*
 * Checks that FileUrl resolves "." and "..", keeps slashes and unreserved characters, and escapes
 * the rest byte by byte, so a three-byte character gives three escapes.
 */
#include "platform/hosts/office/file_url.h"

#include <gtest/gtest.h>

namespace mv::office {
namespace {

TEST(FileUrl, EncodesWhatAUrlCannotHold) {
    EXPECT_EQ(FileUrl("/tmp/a-b_c.d~e/f"), "file:///tmp/a-b_c.d~e/f");
    EXPECT_EQ(FileUrl("/tmp/x y/%;#"), "file:///tmp/x%20y/%25%3B%23");
    EXPECT_EQ(FileUrl("/tmp/./a/../b"), "file:///tmp/b");
    EXPECT_EQ(FileUrl("/tmp/\xE8\xA8\xB3"), "file:///tmp/%E8%A8%B3");
}

}  // namespace
}  // namespace mv::office
