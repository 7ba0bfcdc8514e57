// The generator refuses descriptions that would give clients a wrong vtable
// or a wrong dispatch surface, and says where.

#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace {

// Goes in front of every fixture. It declares two lines, a and b, so each later block needs a GUID
// for both; the "no GUID for a line" case leaves out b's.
const char kHead[] =
    "lines a b\n"
    "library L\n"
    "    a {00000000-0000-0000-0000-0000000000A0} version 1.0 lcid 0x409 help \"L\"\n"
    "    b {00000000-0000-0000-0000-0000000000B0} version 1.0 lcid 0x409 help \"L\"\n"
    "end\n";

// The status is the raw result of std::system, whose encoding depends on the platform; the tests
// rely only on zero against nonzero.
struct GeneratorRun {
    int status;
    std::string errors;
};

// Runs the generator through the shell and returns what it wrote to standard error. The text
// passes through errors.txt in dir, which a second run in the same directory overwrites.
GeneratorRun RunGenerator(const mv::testing::TempDir& dir, const std::string& arguments) {
    const std::string command = std::string(MV_PYTHON) + " " + MV_INTERFACE_GENERATOR + " " + arguments + " 2> " +
                                (dir / "errors.txt").string();
    const int status = std::system(command.c_str());
    return {status, mv::testing::ReadFile(dir / "errors.txt")};
}

// Builds one interface block with valid GUIDs around the given members. Each member line must
// bring its own newline, because "end" is appended directly. Another head changes the base, and
// with it the first slot allowed.
std::string Interface(const std::string& members, const std::string& head = "interface I : IDispatch dual") {
    return head +
           "\n"
           "    a {00000000-0000-0000-0000-000000000001}\n"
           "    b {00000000-0000-0000-0000-000000000002}\n" +
           members + "end\n";
}

// The accepted fixture holds the cases nearest to the refused ones: a get and a put sharing id 0x1
// in slots 7 and 8, an [in, out] pointer, and an interface that names itself as an [out] type.
TEST(GeneratorTest, AcceptsAWellFormedFamily) {
    mv::testing::TempDir dir;
    mv::testing::WriteFile(dir / "family.itf",
                           kHead + Interface("    7 0x1 propget P([in] long i, [out, retval] BSTR* v)\n"
                                             "    8 0x1 propput P([in] long i, [in] BSTR v)\n"
                                             "    9 0x2 method M([in, out] VARIANT* v, [out] IDispatch** d)\n"
                                             "    10 0x3 method N([out] I** self)\n"));
    const GeneratorRun run =
        RunGenerator(dir, "--line a --out " + (dir / "out").string() + " " + (dir / "family.itf").string());
    // Fatal, as the header read next exists only after a successful run; the generator's own
    // message is shown on failure.
    ASSERT_EQ(0, run.status) << run.errors;
    const std::string header = mv::testing::ReadFile(dir / "out" / "interfaces" / "family.h");
    // Property members gain a get_ or put_ prefix, and long becomes LONG.
    EXPECT_NE(std::string::npos, header.find("virtual HRESULT get_P(LONG i, BSTR* v) = 0;"));
    EXPECT_NE(std::string::npos, header.find("virtual HRESULT put_P(LONG i, BSTR v) = 0;"));
    EXPECT_NE(std::string::npos, header.find("virtual HRESULT M(VARIANT* v, IDispatch** d) = 0;"));
    EXPECT_NE(std::string::npos, header.find("virtual HRESULT N(I** self) = 0;"));
    // Ends in 1, not 2: --line a must select the first of the two GUIDs.
    EXPECT_NE(std::string::npos, header.find("MV_INTERFACE_ID(I, \"00000000-0000-0000-0000-000000000001\")"));
}

// Each fixture is meant to break one rule, and the message fragment shows that it was refused for
// that rule and not for another.
TEST(GeneratorTest, RefusesFaultyDescriptions) {
    struct Case {
        const char* what;
        std::string body;
        const char* message;
    };
    // The expected slots follow from the base: after 7 comes 8, so 9 leaves a gap, while an
    // interface on IUnknown starts at 3, so 7 is too high there. The last case cuts four
    // characters, "end" and its newline, from an otherwise valid block.
    const Case cases[] = {
        {"slot gap", Interface("    7 0x1 method A()\n    9 0x2 method B()\n"), "expected 8"},
        {"first slot after IUnknown", Interface("    7 - method A()\n", "interface I : IUnknown"), "expected 3"},
        {"dispatch id twice", Interface("    7 0x1 method A()\n    8 0x1 method B()\n"), "0x1"},
        {"missing dispatch id", Interface("    7 - method A()\n"), "needs a dispatch id"},
        {"retval not last", Interface("    7 0x1 method A([out, retval] long* r, [in] long x)\n"), "last"},
        {"in parameter by pointer", Interface("    7 0x1 method A([in] long* x)\n"), "should have 0"},
        {"out parameter by value", Interface("    7 0x1 method A([out] BSTR x)\n"), "should have 1"},
        {"propget without retval", Interface("    7 0x1 propget P([out] long* x)\n"), "retval"},
        {"unknown type", Interface("    7 0x1 method A([in] char x)\n"), "unknown type"},
        {"unknown interface type", Interface("    7 0x1 method A([out] INowhere** x)\n"), "unknown type 'INowhere'"},
        {"interface type in", Interface("    7 0x1 method A([in] I* x)\n"), "for [out] parameters only"},
        {"no GUID for a line", "interface J : IDispatch dual\n    a {00000000-0000-0000-0000-000000000003}\nend\n",
         "no GUID for b"},
        {"same GUID twice",
         Interface("") + "interface J : IDispatch dual\n    a {00000000-0000-0000-0000-000000000001}\n"
                         "    b {00000000-0000-0000-0000-000000000004}\nend\n",
         "reuses"},
        {"unknown base", Interface("", "interface I : INowhere"), "INowhere"},
        {"class of unknown interface",
         "coclass C\n    a {00000000-0000-0000-0000-0000000000C1}\n    b {00000000-0000-0000-0000-0000000000C2}\n"
         "    default INowhere\nend\n",
         "unknown INowhere"},
        {"block without end", Interface("").substr(0, Interface("").size() - 4), "missing 'end'"},
    };
    // One generator run checks every fixture and reports each one's fault.
    mv::testing::TempDir dir;
    std::string files;
    // The index in the file name is what ties an error line back to its case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto path = dir / ("case" + std::to_string(i) + ".itf");
        mv::testing::WriteFile(path, kHead + cases[i].body);
        files += " " + path.string();
    }
    const GeneratorRun run = RunGenerator(dir, "--check" + files);
    // Says only that something was refused; the loop at the end checks that every single fixture
    // was.
    EXPECT_NE(0, run.status);
    std::istringstream lines(run.errors);
    std::map<std::string, std::string> error_of;
    // Files each error line under the text from "case" up to ".itf", so case1 and case10 stay
    // apart. Lines without such a name are skipped, and a later line for the same fixture replaces
    // an earlier one.
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find("case");
        const auto end = line.find(".itf", start);
        if (start != std::string::npos && end != std::string::npos) error_of[line.substr(start, end - start)] = line;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fixture that drew no error gets an empty string here, in which no message is found, so
        // it fails under its own description.
        const std::string& error = error_of["case" + std::to_string(i)];
        EXPECT_NE(std::string::npos, error.find(cases[i].message)) << cases[i].what << ": " << error;
    }
}

}  // namespace
