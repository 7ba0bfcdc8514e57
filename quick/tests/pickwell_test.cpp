// TZPickwell, the selection watcher behind the hot key: the primary
// selection read from a real owner on a display of the test's own, and the
// component reached as TenzoQuick reaches it, in its own process.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "interfaces/suite_components.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/registry_access.h"
#include "platform/com/remote/remote.h"
#include "quick/pickwell/primary_selection.h"
#include "quick/pickwell/selection_watcher.h"
#include "quick/tests/x_display.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "testsupport/process_tools.h"

namespace mv::pickwell {
namespace {

using namespace std::chrono_literals;

struct SelectionCase {
    const char* name;
    std::string bytes;
    const char* target;
    std::optional<std::u16string> expected;
};

TEST(PrimarySelectionTest, TextOfTheSelectionsOwner) {
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    EXPECT_EQ(ReadPrimarySelection(display.Name(), 2s), std::nullopt) << "nothing selected";

    const std::string large(5u << 20, 'x');  // beyond one request: handed over in increments
    const SelectionCase cases[] = {
        {"utf-8 over lines", "Select me.\n日本語の文。", "UTF8_STRING", u"Select me.\n日本語の文。"},
        {"latin-1 only", "caf\xe9 cr\xe8me", "STRING", u"café crème"},
        {"ends with a nul", std::string("Cut here.\0rest", 14), "UTF8_STRING", u"Cut here."},
        {"empty", "", "UTF8_STRING", std::nullopt},
        {"five megabytes", large, "UTF8_STRING", std::u16string(large.begin(), large.end())},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::SelectionOwner owner(display.Name(), c.bytes, c.target);
        ASSERT_TRUE(owner.Owns());
        EXPECT_EQ(ReadPrimarySelection(display.Name(), 10s), c.expected);
    }

    testing::SilentSelectionOwner silent(display.Name());
    ASSERT_TRUE(silent.Owns());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadPrimarySelection(display.Name(), 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    EXPECT_EQ(ReadPrimarySelection(":999", 1s), std::nullopt) << "no such display";
}

// Registered by its program and created by ProgID as the hot key does,
// the component runs in a process of its own.
TEST(PickwellServerTest, AnswersTheSelectionFromItsOwnProcess) {
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display.Name().c_str(), 1);
    ASSERT_EQ(0, testing::RunBuiltProgram("TZPickwell", {"/RegServer"}));
    EXPECT_EQ(com::ReadRegistryString(HKEY_CLASSES_ROOT, u"CLSID\\{5BAA49E5-D0F0-41A0-876E-BEF29A58A7B5}\\LocalServer32",
                                      u""),
              ToWide(testing::BuiltFile("TZPickwell"), CP_UTF8));

    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    com::SetLocalServersRunApart(true);
    {
        CLSID clsid{};
        ASSERT_EQ(S_OK, CLSIDFromProgID(u"TZPickwell.Application", &clsid));
        ComPtr<ISelectionWatcher> watcher;
        ASSERT_EQ(S_OK, CreateInstance(clsid, CLSCTX_ALL, &watcher));
        EXPECT_TRUE(testing::ClassOffered("{5BAA49E5-D0F0-41A0-876E-BEF29A58A7B5}")) << "not in its own process";

        // The caller's own empty text goes in, as TenzoQuick's does.
        BSTR initial = SysAllocString(u"");
        BSTR text = initial;
        EXPECT_EQ(S_FALSE, watcher->GetSelectedText(&text));
        EXPECT_EQ(text, nullptr) << "nothing selected";
        SysFreeString(initial);
        testing::SelectionOwner owner(display.Name(), "Picked elsewhere.");
        ASSERT_TRUE(owner.Owns());
        EXPECT_EQ(S_OK, watcher->GetSelectedText(&text));
        EXPECT_EQ(BstrView(text), u"Picked elsewhere.");
        SysFreeString(text);
    }
    // The last object gone, the server ends.
    EXPECT_TRUE(testing::WaitUntilClassOffered("{5BAA49E5-D0F0-41A0-876E-BEF29A58A7B5}", false, 20s));
    com::SetLocalServersRunApart(false);
    CoUninitialize();
    unsetenv("DISPLAY");
    ASSERT_EQ(0, testing::RunBuiltProgram("TZPickwell", {"/UnregServer"}));
    CLSID gone{};
    EXPECT_NE(S_OK, CLSIDFromProgID(u"TZPickwell.Application", &gone));
}

}  // namespace
}  // namespace mv::pickwell
