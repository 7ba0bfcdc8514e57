// The process's start modes; each case in a process of its own (the mutex and
// COM are the process's).

#include <gtest/gtest.h>

#include <string>

#include "addinsetup/addin_setup_process.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;

// Calls AddinSetupProcess::Start with different command lines and compares three results: the
// returned mode, the class key in the registry and the number of classes registered with COM. The
// last two must follow from the mode, so the parameterised test derives them from the expected
// mode. Two single tests cover a start while the instance mutex is held and the product values
// when none are stored.
const std::string kClass = "CLSID\\{DB648A90-9141-42AD-BA01-FAF281B13FEC}";

struct ModeCase {
    const char* line;
    AddinSetupStart mode;
};

class StartModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartModeTest, TheCommandLineDecides) {
    mv::testing::TempDir temp;
    const std::string program = (temp / "PiloAddinSetup").string();
    mv::testing::WriteFile(program, "");
    AddinSetupProcess process;
    EXPECT_EQ(process.Start(GetParam().line, program), GetParam().mode);
    // Checks both directions: /RegServer must write the class key, and the other lines must not.
    // "/RegServer x" belongs to the others, as it gives kAsk.
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, kClass), GetParam().mode == AddinSetupStart::kRegistered);
    // A run that asks, shows its window or serves has one class registered with COM; one that only
    // writes the registry has none.
    EXPECT_EQ(process.ComServer().RegisteredCount(),
              GetParam().mode == AddinSetupStart::kRegistered || GetParam().mode == AddinSetupStart::kHandedOver ? 0u
                                                                                                                 : 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, StartModeTest,
                         ::testing::Values(ModeCase{"PiloAddinSetup", AddinSetupStart::kAsk},
                                           ModeCase{"PiloAddinSetup /ScreenShot", AddinSetupStart::kAsk},
                                           ModeCase{"PiloAddinSetup /StartMenu", AddinSetupStart::kStartMenu},
                                           ModeCase{"PiloAddinSetup -startmenu", AddinSetupStart::kStartMenu},
                                           ModeCase{"PiloAddinSetup -Embedding", AddinSetupStart::kServe},
                                           ModeCase{"PiloAddinSetup /RegServer", AddinSetupStart::kRegistered},
                                           ModeCase{"PiloAddinSetup /RegServer x", AddinSetupStart::kAsk}));

// A second start hands over and registers nothing, whatever its switches.
TEST(AddinSetupProcessTest, SecondStartHandsOver) {
    // The test plays the first instance by holding the mutex itself, so it must be created before
    // Start looks for it.
    HANDLE first = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    ASSERT_NE(first, nullptr);
    mv::testing::TempDir temp;
    AddinSetupProcess process;
    EXPECT_EQ(process.Start("PiloAddinSetup /RegServer", (temp / "PiloAddinSetup").string()),
              AddinSetupStart::kHandedOver);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClass));
    process.End();
    CloseHandle(first);
}

TEST(AddinSetupProcessTest, ProductNameFallsBackToItsString) {
    mv::testing::TempDir temp;
    AddinSetupProcess process;
    ASSERT_EQ(process.Start("PiloAddinSetup", (temp / "PiloAddinSetup").string()), AddinSetupStart::kAsk);
    // The test stores neither a name nor a type before Start, so the name comes from the built-in
    // string and the type is 0.
    EXPECT_EQ(process.ProductName(), "テンゾ英和！ルリズ翻訳");
    EXPECT_EQ(process.ProductType(), 0);
}

}  // namespace
}  // namespace mv::addinsetup
