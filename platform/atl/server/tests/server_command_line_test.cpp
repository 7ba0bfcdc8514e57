/*
 * Runs FindServerSwitch over a table of command lines and compares the switch it finds, covering
 * letter case, text after the switch, paths with "-" or "/" in them, and empty or null input.
 */
#include <gtest/gtest.h>

#include "platform/atl/server/server_command_line.h"

namespace mv {
namespace {

TEST(ServerCommandLineTest, SwitchCountsOnlyAsTheLastItem) {
    struct Case {
        const char* line;
        ServerSwitch expected;
    };
    // The rest of the line must match exactly: in "/RegServer " the trailing blank already spoils
    // it. In the quoted path, "-engine/..." does not match, so the scan moves on to the later
    // "-RegServer".
    const Case cases[] = {
        {"/opt/bin/TenzoEngine /RegServer", ServerSwitch::kRegServer},
        {"/opt/bin/TenzoEngine -regserver", ServerSwitch::kRegServer},
        {"/opt/bin/TenzoEngine -REGSERVER", ServerSwitch::kRegServer},
        {"/opt/bin/TenzoEngine /UnregServer", ServerSwitch::kUnregServer},
        {"/opt/bin/TenzoEngine -uNrEgSeRvEr", ServerSwitch::kUnregServer},
        {"\"/opt/my-engine/TenzoEngine\" -RegServer", ServerSwitch::kRegServer},  // "-" and "/" in the path
        {"/opt/bin/TenzoEngine /RegServer x", ServerSwitch::kNone},
        {"/opt/bin/TenzoEngine /RegServer ", ServerSwitch::kNone},
        {"/opt/bin/TenzoEngine RegServer", ServerSwitch::kNone},
        {"/opt/bin/TenzoEngine /Reg", ServerSwitch::kNone},
        {"/opt/bin/TenzoEngine -Embedding", ServerSwitch::kNone},
        {"/opt/bin/TenzoEngine", ServerSwitch::kNone},
        {"", ServerSwitch::kNone},
        {nullptr, ServerSwitch::kNone},
    };
    for (const Case& c : cases) {
        // The null row needs a printable text, as a null char pointer cannot be streamed.
        EXPECT_EQ(c.expected, FindServerSwitch(c.line)) << (c.line ? c.line : "(null)");
    }
}

}  // namespace
}  // namespace mv
