// The touch record the sender builds from the text at the pointer, and the
// order of its sources.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "touch/sender/atspi_pointer_text.h"
#include "touch/sender/pointer_text.h"
#include "touch/sender/touch_send_app.h"

namespace mv::touch::sender {
namespace {

std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

// Each row runs PointedTextAt and BuildTouchRecord together, so a failure can come from either;
// SCOPED_TRACE names the row.
TEST(SenderRecordTest, TheRecordOfTheTextAtThePointer) {
    const struct {
        const char* name;
        std::u16string context;
        // Counted in UTF-16 units from 0. In the first row 9 is the "o" of "dog", and the word
        // still has to start at its "d".
        std::size_t position;
        // Position, 0x01, word, 0x02, rest of the line, 0x03, context. The literals are split
        // after the separators because a hex escape takes in every hex digit that follows:
        // "\x02dog" would read the "d" as part of the number.
        std::string record;
    } cases[] = {
        {"ASCII, the pointer inside a word", u"See the dog run.\nNext line", 9,
         std::string("9\x01") + "dog\x02" + "dog run.\x03" + "See the dog run.\nNext line"},
        {"double-byte characters before the pointer count one each", u"犬が dog", 3,
         std::string("3\x01") + "dog\x02" + "dog\x03" + Sjis(u"犬が dog")},
        {"a Japanese word starts at the pointer", u"私は犬が好き。\r\n次", 2,
         "2\x01" + Sjis(u"犬が好き") + "\x02" + Sjis(u"犬が好き。") + "\x03" + Sjis(u"私は犬が好き。\r\n次")},
        {"the pointer at a line end: empty keys", u"dog\nrun", 3, std::string("3\x01\x02\x03") + "dog\nrun"},
        {"a position past the end stands at the end", u"dog", 10, std::string("3\x01\x02\x03") + "dog"},
        {"separator bytes of the text become spaces", u"a\x01" u"b dog", 4,
         std::string("4\x01") + "dog\x02" + "dog\x03" + "a b dog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildTouchRecord(PointedTextAt(c.context, c.position)), c.record);
    }
}

TEST(SenderRecordTest, ALongContextIsCutAroundThePointerAndItsLineRestIsBounded) {
    std::u16string context(5000, u'a');
    // The blanks land on 3999 and 4003 and "dog" on 4000 to 4002, so position 4001 is the "o".
    // With no line break in the text, the rest of the line would run on for 1,000 units if nothing
    // bounded it.
    context.replace(3999, 5, u" dog ");
    const PointedText text = PointedTextAt(context, 4001);
    EXPECT_EQ(text.context.size(), kContextLimit);
    // The position has to move with the cut: it must still name the "o" within the shortened
    // context, not within the original 5,000 units.
    EXPECT_EQ(text.context.substr(text.position - 1, 3), u"dog");
    EXPECT_EQ(text.word, u"dog");
    EXPECT_EQ(text.rest.substr(0, 4), u"dog ");
    EXPECT_EQ(text.rest.size(), kRestOfLineLimit);
    const PointedText line = PointedTextAt(std::u16string(500, u'x'), 0);
    EXPECT_EQ(line.rest.size(), kRestOfLineLimit);
    // Cut at the window's buffers in code page 932: 6,000 bytes of context at most.
    EXPECT_LE(Sjis(PointedTextAt(std::u16string(5000, u'犬'), 2500).context).size(), 6000u);
}

// Gives the same prepared answer at every Read and counts the calls, so a test can also prove that
// a source was not asked.
class ScriptedSource final : public PointerText {
public:
    explicit ScriptedSource(std::optional<PointedText> text) : text_(std::move(text)) {}
    std::optional<PointedText> Read() override {
        ++reads;
        return text_;
    }
    int reads = 0;

private:
    std::optional<PointedText> text_;
};

TEST(SenderRecordTest, TheFirstSourceThatFindsATextIsTaken) {
    ScriptedSource none(std::nullopt), first(PointedTextAt(u"first", 0)), second(PointedTextAt(u"second", 0));
    const auto text = ReadFirst({&none, &first, &second});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->context, u"first");
    // ReadFirst must stop at the first text found and leave later sources unread.
    EXPECT_EQ(second.reads, 0);
    EXPECT_FALSE(ReadFirst({&none}));
}

TEST(SenderRecordTest, WithoutADisplayTheAccessibilitySourceFindsNothingAndTheNextSourceIsTaken) {
    // Changes the environment of the whole test process and is not restored, so tests that run
    // later in it have no display either.
    unsetenv("DISPLAY");
    AtspiPointerText accessibility([] { return QPoint(10, 10); });
    EXPECT_FALSE(accessibility.Read());
    ScriptedSource selection(PointedTextAt(u"selected text", 0));
    const auto text = ReadFirst({&accessibility, &selection});
    ASSERT_TRUE(text);
    EXPECT_EQ(BuildTouchRecord(*text), std::string("0\x01") + "selected\x02" + "selected text\x03" + "selected text");
}

TEST(TouchSendAppTest, ASendHandsTheRecordOverAndReportsWhatWentWrong) {
    std::vector<std::string> sent;
    HRESULT answer = S_OK;
    // Captures the answer by reference, so the assignment further down changes what later sends
    // return.
    const auto send = [&](const std::string& record) {
        sent.push_back(record);
        return answer;
    };
    ScriptedSource text(PointedTextAt(u"a dog", 2)), none(std::nullopt);
    EXPECT_EQ(TouchSendApp(text, send).SendOnce(), kSent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::string("2\x01") + "dog\x02" + "dog\x03" + "a dog");
    EXPECT_EQ(TouchSendApp(none, send).SendOnce(), kNoText);
    // Still one record: without a text the send function must not be called at all.
    EXPECT_EQ(sent.size(), 1u);
    answer = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(TouchSendApp(text, send).SendOnce(), kWindowNotReached);
}

TEST(TouchSendAppTest, TheHotKeyIsTheStoredOneOrCtrlAltDAndEachPressSends) {
    int sends = 0;
    ScriptedSource text(PointedTextAt(u"dog", 0));
    TouchSendApp app(text, [&](const std::string&) {
        ++sends;
        return S_OK;
    });
    quick::RecordingHotKeys keys;
    // Expects no "HotKey" value in the registry yet; one left from earlier would replace the
    // default checked here.
    ASSERT_TRUE(app.BindHotKey(keys));
    EXPECT_EQ(keys.Bound(kSenderHotKeyId), (quick::HotKeyBinding{'D', quick::MOD_CONTROL | quick::MOD_ALT}));
    app.OnHotKey();
    app.OnHotKey();
    EXPECT_EQ(sends, 2);
    // Shift+F8 stored.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kSenderProfileKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // The stored form has the key code in the low byte and the modifiers in the next: 0x77 with
    // 0x01 above it gives 0x0177.
    const DWORD stored = 0x77 | 0x01 << 8;
    RegSetValueExA(key, "HotKey", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    RegCloseKey(key);
    // Binding again under the same id must read the registry afresh and replace the earlier key.
    ASSERT_TRUE(app.BindHotKey(keys));
    EXPECT_EQ(keys.Bound(kSenderHotKeyId), (quick::HotKeyBinding{0x77, quick::MOD_SHIFT}));
}

}  // namespace
}  // namespace mv::touch::sender
