/*
 * Checks the texts made from engine error codes, HRESULT values and inflection names. Most cases
 * go through FormatEngineMessage, which takes a code, up to four Variant arguments and a summary.
 * The type held by an argument matters as much as its value: text, a number, an HRESULT and a
 * details object each come out differently. The last two tests call the helpers for HRESULT names
 * and inflections directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/server/engine_messages.h"
#include "engine/server/hresult_names.h"
#include "engine/server/tests/server_test_support.h"

namespace mv {
namespace {

using testing::ValidationDetails;

// Marks the value as VT_ERROR. The same bits held as a LONG would be a plain number to the
// formatter, not an HRESULT to be named.
Variant ErrorValue(HRESULT value) {
    Variant v;
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = value;
    return v;
}

// Builds the argument that validation codes expect: an object giving a field code, an inflection
// and some further text.
Variant Details(LONG field, std::u16string inflection, std::u16string misc) {
    ComPtr<ValidationDetails> details = MakeComObject<ValidationDetails>(field, inflection, misc);
    return Variant(static_cast<IDispatch*>(static_cast<IUDValidationErrorDetails*>(details.Get())));
}

TEST(EngineMessagesTest, MessagesPutTheirArgumentsIn) {
    struct Case {
        const char* what;
        LONG code;
        // A function and not a Variant, so each argument is made inside the loop, when its row
        // runs.
        std::function<Variant()> arg1;
        std::u16string summary;
        std::string expected;
    };
    // Numbers print as unsigned 32-bit hex, so -1 becomes 0xffffffff. A code without a row lists
    // the code and its four arguments, leaving empty ones blank: code 40 with 16 gives
    // "#40,0x10,,,". For details, field 10 reads "Translation", and the unknown field 99 is left
    // out with no gap. Code 101 ignores its details altogether.
    const Case cases[] = {
        {"file name", 1, [] { return Variant(u"x.sdej"); }, u"", "Cannot find the dictionary 'x.sdej'"},
        {"number as hex", 1, [] { return Variant(LONG{5}); }, u"", "Cannot find the dictionary '0x5'"},
        {"negative number", 2, [] { return Variant(LONG{-1}); }, u"", "Cannot open the dictionary '0xffffffff'"},
        {"known HRESULT", 13, [] { return ErrorValue(E_NOTIMPL); }, u"",
         "Unknown error message (HRESULT = E_NOTIMPL)."},
        {"unknown HRESULT", 13, [] { return ErrorValue(static_cast<HRESULT>(0x80041234u)); }, u"",
         "Unknown error message (HRESULT = 0x80041234)."},
        {"HRESULT given as text", 13, [] { return Variant(u"odd"); }, u"", "Unknown error message (HRESULT = odd)."},
        {"no argument needed", 7, [] { return Variant(u"ignored"); }, u"", "Translation canceled (by user)."},
        {"code without a row", 8, [] { return Variant(); }, u"", "Unknown error message (#8,,,,)- []"},
        {"row of its own beats the default", 9999, [] { return Variant(); }, u"",
         "Unknown translation engine error."},
        {"summary of an unknown code", 40, [] { return Variant(LONG{16}); }, u"sum",
         "Unknown error message (#40,0x10,,,)- [sum]"},
        {"format text in an argument stays text", 1, [] { return Variant(u"%s%d"); }, u"",
         "Cannot find the dictionary '%s%d'"},
        {"missing field", 128, [] { return Details(10, u"", u""); }, u"", "Missing required field. Translation"},
        {"field, inflection and data", 105, [] { return Details(1, u"past", u"!"); }, u"",
         "Invalid characters in field. Gross POS. Inflection = 'past'. !"},
        {"unknown field code", 110, [] { return Details(99, u"", u"x"); }, u"", "String too long. x"},
        {"details dropped", 101, [] { return Details(10, u"", u"x"); }, u"",
         "This adjective type requires a preposition"},
        {"field then data", 129, [] { return Details(10, u"", u"ru"); }, u"", "The end of Translation must be 'ru'"},
        {"details that are not an object", 128, [] { return Variant(u"text"); }, u"", "Missing required field. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Variant arg1 = c.arg1();
        const Variant empty;
        EXPECT_EQ(c.expected, FormatEngineMessage(c.code, arg1, empty, empty, empty, c.summary));
    }
}

TEST(EngineMessagesTest, EveryCodeOfTheTableHasItsOwnMessage) {
    const Variant empty;
    // A sample that includes numbers at the edges of the table's runs. The text searched for ends
    // in "#" because code 13 has a message of its own that also begins "Unknown error message (".
    const LONG codes[] = {1, 6, 7, 9, 13, 15, 23, 26, 33, 34, 101, 125, 129, 151, 154, 9999};
    for (LONG code : codes) {
        EXPECT_EQ(std::string::npos, FormatEngineMessage(code, empty, empty, empty, empty, u"").find("Unknown error message (#"))
            << code;
    }
    // Numbers that fall in the gaps between rows. Position 0 means the fallback text has to open
    // the message, not just appear in it.
    for (LONG code : {0L, 8L, 14L, 35L, 100L, 130L, 150L, 155L, 9998L}) {
        EXPECT_EQ(0u, FormatEngineMessage(code, empty, empty, empty, empty, u"").find("Unknown error message (#"))
            << code;
    }
}

TEST(EngineMessagesTest, HResultNamesAndTheirFallback) {
    // The cast is needed because the literal is unsigned and too large for the signed HRESULT.
    EXPECT_EQ("E_PENDING", HResultName(static_cast<HRESULT>(0x8000000Au)));
    EXPECT_EQ("E_INVALIDARG", HResultName(E_INVALIDARG));
    EXPECT_EQ("RPC_E_SERVERFAULT - The server threw an exception", HResultName(static_cast<HRESULT>(0x80010105u)));
    // Success has no name in the table, so it falls back to hex without leading zeros. 0x80010106
    // does the same, though its neighbour 0x80010105 has a name.
    EXPECT_EQ("0x0", HResultName(S_OK));
    EXPECT_EQ("0x80010106", HResultName(static_cast<HRESULT>(0x80010106u)));
}

TEST(EngineMessagesTest, InflectionNamesOfTwoHundredFiftySixOrMoreAreLeftOut) {
    EXPECT_EQ("", InflectionText(u""));
    EXPECT_EQ("Inflection = 'ing'. ", InflectionText(u"ing"));
    // The fixed text around the name takes 17 characters: 14 for "Inflection = '" and 3 for the
    // closing quote, full stop and space. At 256 characters the name is not shortened; the whole
    // phrase is dropped.
    EXPECT_EQ(std::string(255, 'a').size() + 17, InflectionText(std::u16string(255, u'a')).size());
    EXPECT_EQ("", InflectionText(std::u16string(256, u'a')));
}

}  // namespace
}  // namespace mv
