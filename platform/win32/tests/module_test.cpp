/*
 * Checks module handles, paths and symbols from the Win32 layer on Linux against facts obtained
 * another way, such as the link at /proc/self/exe and the system's C and math libraries. The
 * module tests get a handle by null, by address or by file name, compare the results with one
 * another, and turn handles back into paths or function pointers. The command line tests turn
 * argument arrays into one quoted string. The last of them also replaces the command line of the
 * whole process and does not put the old one back.
 */
#include <gnu/libc-version.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"
#include "platform/win32/module.h"

namespace {

std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminating zero, so the length has to come from its return value.
    return std::string(path, static_cast<std::size_t>(n));
}

TEST(Modules, TheProgramIsTheNullModuleAndHoldsItsOwnCode) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(mv::ThisModule(), program);
    EXPECT_EQ(mv::ModuleFromAddress(reinterpret_cast<const void*>(&ExecutablePath)), program);
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_EQ(std::string(path, length), ExecutablePath());
    EXPECT_EQ(GetModuleFileNameA(program, path, sizeof path), length);
    WCHAR wide[MAX_PATH * 4];
    // The size given to the wide form counts WCHARs, not bytes.
    EXPECT_EQ(mv::ToNarrow(std::u16string_view(wide, GetModuleFileNameW(nullptr, wide, MAX_PATH * 4)), CP_UTF8),
              ExecutablePath());
    EXPECT_EQ(mv::ModuleFileName(nullptr), ExecutablePath());
    EXPECT_EQ(mv::ModuleFileName(program), ExecutablePath());
}

TEST(Modules, AShortBufferGetsATruncatedTerminatedPath) {
    const std::string full = ExecutablePath();
    char path[8];
    // Filling the buffer first means that the zero which ends the string below can only come from
    // the call.
    std::memset(path, 'x', sizeof path);
    // Truncation shows in the return value: 8, the whole buffer size, although only seven
    // characters and a zero fit. The program's path must be longer than seven characters for this
    // to hold.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), sizeof path);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(path), full.substr(0, 7));
}

TEST(Modules, LibrariesAreFoundByFileNameAndGiveTheirSymbols) {
    // The odd capitals show that the lookup ignores case and needs no directory.
    HMODULE libc = GetModuleHandleA("LIBC.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(libc, GetModuleHandleA(nullptr));
    EXPECT_EQ(mv::ModuleFromAddress(reinterpret_cast<const void*>(&gnu_get_libc_version)), libc);
    char path[PATH_MAX];
    const DWORD length = GetModuleFileNameA(libc, path, sizeof path);
    EXPECT_EQ(std::string(path, length).substr(0, 1), "/");
    EXPECT_NE(GetProcAddress(libc, "gnu_get_libc_version"), nullptr);
    EXPECT_EQ(GetProcAddress(libc, "no_such_function"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("nothing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, LoadLibraryGivesAModuleWhoseFunctionsWork) {
    HMODULE math = LoadLibraryA("libm.so.6");
    ASSERT_NE(math, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(math, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // The library is freed only after the last call through cosine, since the pointer is good only
    // while the library is loaded.
    EXPECT_TRUE(FreeLibrary(math));
    EXPECT_EQ(LoadLibraryA("/no/such/library.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

struct QuoteCase {
    std::vector<const char*> argv;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QuoteCase.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.line; }

class CommandLine : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CommandLine, QuotesArgumentsAsWindowsParsesThem) {
    const auto& argv = GetParam().argv;
    EXPECT_EQ(mv::QuoteCommandLine(static_cast<int>(argv.size()), argv.data()), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(QuoteCase{{"/opt/mv/engine", "-RegServer"}, "/opt/mv/engine -RegServer"},
                      QuoteCase{{"/opt/my engine/e", "/Embedding"}, "\"/opt/my engine/e\" /Embedding"},
                      QuoteCase{{"p", "a b", ""}, "p \"a b\" \"\""},
                      QuoteCase{{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
                      QuoteCase{{"p", "dir\\ x\\"}, "p \"dir\\ x\\\\\""}));

TEST(CommandLine, SetCommandLineIsWhatGetCommandLineReturns) {
    const char* argv[] = {"/opt/mv/engine", "-UnregServer"};
    mv::SetCommandLine(2, argv);
    EXPECT_STREQ(GetCommandLineA(), "/opt/mv/engine -UnregServer");
    EXPECT_EQ(std::u16string(GetCommandLineW()), u"/opt/mv/engine -UnregServer");
}

}  // namespace
