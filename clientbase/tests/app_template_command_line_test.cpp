/*
 * Checks how a command line is cut into switches and how a switch is found by name. The text
 * before the first hyphen or slash is dropped, and the later pieces lose their trailing blanks.
 */
#include <gtest/gtest.h>

#include "clientbase/appbase/app_template_command_line.h"

namespace mv::client {
namespace {

using Switches = std::vector<std::string>;

TEST(AppTemplateCommandLineTest, SplitsAtEveryHyphenAndSlash) {
    struct Case {
        const char* commandLine;
        Switches expected;
    };
    // "prog -a  -b " is cut into "prog ", "a  " and "b ", which leaves "a" and "b"; the empty
    // pieces of "prog --" are not listed. Quotes do not protect a hyphen, and a backslash does not
    // split, hence the piece that starts with "tools".
    const Case cases[] = {
        {"prog", {}},
        {"/usr/bin/prog", {"usr", "bin", "prog"}},
        {"prog -a  -b ", {"a", "b"}},
        {"prog --", {}},
        {"prog -RegServer", {"RegServer"}},
        {"prog /Startup -x", {"Startup", "x"}},
        {"prog -open c:/docs/a-b.txt", {"open c:", "docs", "a", "b.txt"}},
        {"\"C:\\Program Files\\my-tools\\prog.exe\" /Embedding", {"tools\\prog.exe\"", "Embedding"}},
        {"prog -tab\t\r\n", {"tab"}},
        // A trailing byte of 0x80 or above ends the trimming.
        {"prog -\xe8\xa8\xb3 ", {"\xe8\xa8\xb3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        AppTemplateCommandLine line(c.commandLine);
        EXPECT_EQ(c.expected, line.Switches());
        // The original text is kept as given, trailing blanks included.
        EXPECT_EQ(c.commandLine, line.CommandLine());
    }
}

TEST(AppTemplateCommandLineTest, SwitchesMatchWholeWithoutCase) {
    AppTemplateCommandLine line("prog /regserver -Startup ");
    EXPECT_TRUE(line.HasSwitch("RegServer"));
    EXPECT_TRUE(line.HasSwitch("REGSERVER"));
    EXPECT_TRUE(line.HasSwitch("startup"));
    EXPECT_FALSE(line.HasSwitch("Reg"));
    EXPECT_FALSE(line.HasSwitch("RegServerX"));
    EXPECT_FALSE(line.HasSwitch("UnregServer"));
    // An empty name matches no switch.
    EXPECT_FALSE(line.HasSwitch(""));
}

TEST(AppTemplateCommandLineTest, TakesTheProcessCommandLine) {
    // The test program is started without switches of its own that matter;
    // its path holds no "RegServer".
    AppTemplateCommandLine line;
    EXPECT_FALSE(line.CommandLine().empty());
    EXPECT_FALSE(line.HasSwitch("RegServer"));
}

}  // namespace
}  // namespace mv::client
