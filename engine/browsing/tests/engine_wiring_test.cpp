// The engine programs of both lines hand out browsing managers through their
// registered libraries, each answering its own line's interface ids.

#include <gtest/gtest.h>

#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/server/tests/program_test_support.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

// The interface ids are kept as text and turned into GUIDs where they are queried, so one test
// body serves both lines.
struct Line {
    const char* program;
    const char16_t* progID;
    const char* finder;
    const char* browsing;
    const char* entryDetailsView;
    const char* otherLinesBrowsing;
};

// The last id of a row is the browsing id of the other row. Both places have to change together,
// or the E_NOINTERFACE check would pass for an id that no line uses.
const Line kLines[] = {
    {"TenzoEngine", u"TenzoEngine.TranslationEngine", "52560152-A999-4347-990A-613AA4EE6FE0",
     "52560143-A999-4347-990A-613AA4EE6FE0", "52560147-A999-4347-990A-613AA4EE6FE0",
     "CFB25506-D149-48B0-AADD-F4D2BD60790D"},
    {"PiloEngine", u"PiloEngine.TranslationEngine", "CFB25505-D149-48B0-AADD-F4D2BD60790D",
     "CFB25506-D149-48B0-AADD-F4D2BD60790D", "CFB2550D-D149-48B0-AADD-F4D2BD60790D",
     "52560143-A999-4347-990A-613AA4EE6FE0"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line. It
// prints the program name in place of the raw bytes of the struct.
void PrintTo(const Line& line, std::ostream* out) { *out << line.program; }

// One line per process: a released engine suspends the process's class
// objects.
class EngineWiring : public ::testing::TestWithParam<Line> {};

TEST_P(EngineWiring, TheLinesEngineHandsOutItsManagers) {
    // Declared first and so destroyed last: the inner block releases the engine's objects, then
    // prefs goes, and the apartment is left at the end.
    ApartmentScope apartment;
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
    {
        const Line& line = GetParam();
        // The program has to register itself before the next step, because activation by ProgID
        // looks the class up in the registry.
        ASSERT_EQ(0, RunProgram(BuiltProgramPath(line.program), "/RegServer"));
        ComPtr<IUnknown> engine;
        // CLSCTX_LOCAL_SERVER runs the engine in its own process, so the calls below, and the
        // preferences passed to them, cross a process boundary.
        ASSERT_EQ(S_OK, mv::CreateInstance(line.progID, CLSCTX_LOCAL_SERVER, &engine));
        // The layouts are the same in both lines; only the ids differ.
        ComPtr<IUnknown> finderObject;
        ASSERT_EQ(S_OK, engine->QueryInterface(MakeGuid(line.finder), finderObject.ReleaseAndGetVoidAddressOf()));
        // The interface type at compile time may carry the other line's id, so the pointer is
        // queried by the row's id and reinterpreted through void*. The result is a borrowed
        // pointer: finderObject holds the reference and must outlive it.
        auto* finder = static_cast<IDictionaryBrowsingFinder*>(static_cast<void*>(finderObject.Get()));
        ComPtr<IDispatch> manager;
        ASSERT_EQ(S_OK, finder->GetDictionaryBrowsingInterface(prefs->AsDispatch(), manager.ReleaseAndGetAddressOf()));
        ASSERT_TRUE(manager);

        ComPtr<IUnknown> found;
        EXPECT_EQ(S_OK, manager->QueryInterface(MakeGuid(line.browsing), found.ReleaseAndGetVoidAddressOf()));
        EXPECT_EQ(E_NOINTERFACE,
                  manager->QueryInterface(MakeGuid(line.otherLinesBrowsing), found.ReleaseAndGetVoidAddressOf()));
        ComPtr<IUnknown> view;
        ASSERT_EQ(S_OK, manager->QueryInterface(MakeGuid(line.entryDetailsView), view.ReleaseAndGetVoidAddressOf()));
        Bstr progID;
        ASSERT_EQ(S_OK, static_cast<IDictionaryBrowsing_EntryDetailsView*>(static_cast<void*>(view.Get()))
                            ->get_EditorProgID(progID.ReleaseAndGetAddressOf()));
        EXPECT_EQ(u"MVDictEntryEditor_EJ.Application.2", progID.View());
    }
}

// The generator gives test names that end in the program name, such as /TenzoEngine. GoogleTest
// allows only letters, digits and underscores here, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(BothLines, EngineWiring, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace mv::testing
