// The look-up class through its interface, and the registered server library
// loaded into this process finding the database beside the program.
#include "examples/keywords/pilo_key_words.h"

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "testsupport/built_programs.h"

namespace mv::keywords {
namespace {

std::string Sample() { return std::string(MV_BINARY_DIR) + "/bin/VIW.db"; }

// Receives one FindNext result. The start value -7 tells an output that was left alone from one
// that was written. Next does not free earlier strings, so each result needs a fresh Hit; the
// destructor frees what arrived, and SysFreeString accepts the null of an unwritten string.
struct Hit {
    INT number = -7, pos = -7, rank = -7;
    BSTR indexWord = nullptr, engWord = nullptr, jpnWord = nullptr, engSentence = nullptr, jpnSentence = nullptr;
    ~Hit() {
        for (BSTR b : {indexWord, engWord, jpnWord, engSentence, jpnSentence}) SysFreeString(b);
    }
    HRESULT Next(IPiloKeyWords* engine) {
        return engine->FindNext(&number, &indexWord, &engWord, &pos, &jpnWord, &engSentence, &jpnSentence, &rank);
    }
};

std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

class KeyWordsObject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    // The ComPtr objects are locals of the test bodies, so they are released before COM is left
    // here.
    void TearDown() override { CoUninitialize(); }
};

TEST_F(KeyWordsObject, LooksUpThroughItsInterface) {
    ComPtr<CPiloKeyWords> engine = MakeComObject<CPiloKeyWords>();
    const Bstr path{std::string_view(Sample())};
    ASSERT_EQ(engine->StartVIWEngine(path.Get()), S_OK);
    // Spaces around the query are dropped, case is ignored and the beginning of a key is enough: "
    // Zo " finds "zone".
    const Bstr query(u" Zo ");
    ASSERT_EQ(engine->FindFirst(query.Get()), S_OK);
    Hit hit;
    ASSERT_EQ(hit.Next(engine.Get()), S_OK);
    EXPECT_EQ(hit.number, 9);
    EXPECT_EQ(Text(hit.indexWord), u"zone");
    EXPECT_EQ(Text(hit.engWord), u"zone");
    // Negative values show that the stored bytes are read with their sign: -2 is stored with 0xFE
    // as its first byte, and the rank -128 as 0x80.
    EXPECT_EQ(hit.pos, -2);
    EXPECT_EQ(Text(hit.jpnWord), u"地帯");
    EXPECT_EQ(Text(hit.jpnSentence), u"ここは駐車禁止区域です。");
    EXPECT_EQ(hit.rank, -128);
    // After the last hit the outputs stay as they are.
    Hit none;
    // S_FALSE is a success code, so SUCCEEDED would not tell the end from a hit; the exact value
    // is compared.
    EXPECT_EQ(none.Next(engine.Get()), S_FALSE);
    EXPECT_EQ(none.number, -7);
    EXPECT_EQ(none.indexWord, nullptr);

    // A blank query, like the null one below, is answered as finding nothing and not as an error.
    for (const char16_t* blank : {u"", u"  "}) {
        const Bstr nothing(blank);
        EXPECT_EQ(engine->FindFirst(nothing.Get()), S_FALSE);
    }
    EXPECT_EQ(engine->FindFirst(nullptr), S_FALSE);
    ISupportErrorInfo* errors = nullptr;
    ASSERT_EQ(engine->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IPiloKeyWords), S_OK);
    errors->Release();
}

TEST_F(KeyWordsObject, AMissingDatabaseLeavesNothingToFind) {
    ComPtr<CPiloKeyWords> engine = MakeComObject<CPiloKeyWords>();
    const Bstr missing(u"/nonexistent/VIW.db");
    EXPECT_EQ(engine->StartVIWEngine(missing.Get()), S_FALSE);
    // The same query runs in each state of the engine, so only the database that is open can
    // change its answer.
    const Bstr query(u"apple");
    EXPECT_EQ(engine->FindFirst(query.Get()), S_FALSE);
    // A good opening after a failed one works, and a failed one after it closes it.
    const Bstr path{std::string_view(Sample())};
    ASSERT_EQ(engine->StartVIWEngine(path.Get()), S_OK);
    EXPECT_EQ(engine->FindFirst(query.Get()), S_OK);
    EXPECT_EQ(engine->StartVIWEngine(missing.Get()), S_FALSE);
    EXPECT_EQ(engine->FindFirst(query.Get()), S_FALSE);
}

TEST_F(KeyWordsObject, TheRegisteredServerOpensTheDatabaseBesideTheProgramWithoutAPath) {
    ASSERT_EQ(mv::testing::RunBuiltProgram("PiloKeyWords", {"/RegServer"}), 0);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"PiloKeyWords.Application", &clsid), S_OK);
    ComPtr<IPiloKeyWords> engine;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloKeyWords,
                               engine.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(engine->StartVIWEngine(nullptr), S_OK);
    const Bstr query(u"appl");
    ASSERT_EQ(engine->FindFirst(query.Get()), S_OK);
    // The sample has exactly two matches for "appl", so the third call must report the end.
    Hit first, second, third;
    EXPECT_EQ(first.Next(engine.Get()), S_OK);
    EXPECT_EQ(second.Next(engine.Get()), S_OK);
    EXPECT_EQ(Text(second.indexWord), u"apply");
    EXPECT_EQ(third.Next(engine.Get()), S_FALSE);
}

}  // namespace
}  // namespace mv::keywords
