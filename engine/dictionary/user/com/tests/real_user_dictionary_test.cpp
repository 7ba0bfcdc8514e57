// A real user-dictionary file through the dictionary stack: files made and
// edited through their COM objects, read through the dictionary layer.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/string_conversions.h"
#include "engine/dictionary/user/com/com_ud_file_object.h"
#include "engine/dictionary/user/user_dictionary.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/com_ptr.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

// Attach takes the new pointer over without counting it, so the explicit AddRef supplies the
// reference that the ComPtr releases at the end.
ComPtr<IUDEntryGroup> Group(UDEntryInOSS_EX record) {
    ComPtr<IUDEntryGroup> group;
    group.Attach(new COM_UDEntryGroup_EJ(std::move(record)));
    group->AddRef();
    return group;
}

// A noun record (gross POS 3) with just inflection 0 filled; the other forms stay unset.
UDEntryInOSS_EX Noun(std::u16string word, std::u16string translation) {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(3);
    e.SetSourceInflection(0, std::move(word));
    e.SetTranslation(std::move(translation));
    return e;
}

// Verb subtype 3 has one trailing word, so "give up" is cut at the space at 4 and is looked up as
// "give", with "up" turning up in the grammar codes.
UDEntryInOSS_EX PhrasalVerb() {
    UDEntryInOSS_EX e;
    e.SetGrossPOS(4);
    e.SetVerbSubtype(3);
    e.SetSourceInflection(0, u"give up");
    e.SetTranslation(u"\u3042\u304d\u3089\u3081\u308b");  // あきらめる
    e.SetTranslationInflectionPattern(u"\u3042\u304d\u3089\u3081\u305f");
    e.SetPostposition(0, u"\u3092");  // を
    return e;
}

// Null when the object lacks the interface, which lets tests check support with ASSERT_TRUE or
// EXPECT_TRUE on the result.
template <class I>
ComPtr<I> As(IUnknown* object) {
    ComPtr<I> result;
    if (object) object->QueryInterface(IidOf<I>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

// Gives each test a new file in its own directory holding three entries: a noun, a phrasal verb
// and a verb with inflected forms.
class RealUserDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        InstallUserDictionaryFiles();
        path = ToWideString((dir.path() / "mine.mvuej").string().c_str());
        file.Attach(OpenUserDictionaryDispatch(path, 0));
        ASSERT_TRUE(file);
        Add(Noun(u"zorblax", u"\u30be\u30eb\u30d6\u30e9\u30af\u30b9"));
        Add(PhrasalVerb());
        UDEntryInOSS_EX verb;
        verb.SetGrossPOS(4);
        verb.SetVerbSubtype(1);
        // Indexes 0, 1 and 3 are filled and 2 is skipped, so the record has a gap between its
        // forms.
        verb.SetSourceInflection(0, u"blorf");
        verb.SetSourceInflection(1, u"blorfed");
        verb.SetSourceInflection(3, u"blorfs");
        verb.SetTranslation(u"\u305f\u3079\u308b");
        verb.SetTranslationInflectionPattern(u"\u305f\u3079\u305f");
        verb.SetPostposition(0, u"\u3092");
        Add(verb);
    }
    void Add(UDEntryInOSS_EX record) {
        // AddEntry belongs to IUDFile, while the fixture holds the file as IDispatch, so the
        // interface is asked for on each call. The temporary group lives until AddEntry has
        // returned.
        const ComPtr<IUDFile> editor = As<IUDFile>(file.Get());
        ASSERT_EQ(editor->AddEntry(Group(std::move(record)).Get(), nullptr), S_OK);
    }
    // Takes the iterator by value, so walking it to the end does not move the caller's copy.
    static std::vector<std::string> Keys(ForwardIterator<Entry_EX> it) {
        std::vector<std::string> keys;
        for (; !it.AtEnd(); it.Next()) keys.push_back(it.Current().KeyText());
        return keys;
    }

    // Members are destroyed in reverse order, so file drops its reference before dir is destroyed;
    // keep dir declared first.
    testing::TempDir dir;
    std::u16string path;
    ComPtr<IDispatch> file;
};

TEST_F(RealUserDictionary, EntriesAreFoundThroughTheStack) {
    Dictionary_EX dictionary = OpenUserDictionaryObject(file.Get(), false);
    dictionary.Get()->SetDictionaryNumber(10001);
    const Dictionary_EX stack = Dictionary_EX::MakeRewritingComposite({dictionary});

    // The query is in capitals and the stored headword is "give up", so this checks both case
    // folding and the cut to the first word.
    EXPECT_EQ(Keys(stack.Lookup("GIVE")), (std::vector<std::string>{"give"}));
    const FinePOS_EX reading = dictionary.Lookup("give").Current().FinePOSes().Current();
    GrammarCodeFields codes;
    reading.GrammarCodes(codes);
    // The particle cut from the headword reappears as a grammar code of the reading.
    EXPECT_STREQ(codes[1], "up");
    EXPECT_FALSE(reading.Paraphrases().Current().CaseFrameRules().empty());

    const ForwardIterator<Entry_EX> found = stack.Lookup("zorblax");
    ASSERT_FALSE(found.AtEnd());
    EXPECT_EQ(found.Current().FinePOSes().Current().Paraphrases().Current().Translation(),
              WideToNarrowString(u"\u30be\u30eb\u30d6\u30e9\u30af\u30b9"));
    // Counts entries, not forms: "blorf" has three inflections but adds one, which makes 3 with
    // the noun and the phrasal verb.
    EXPECT_EQ(dictionary.GetMiscelaneousDictionaryInfoInterface()->NumberOfEntries(), 3);
}

TEST_F(RealUserDictionary, AnEntryAddedThroughEditingIsFoundNext) {
    Dictionary_EX dictionary = OpenUserDictionaryObject(file.Get(), true);
    // Looking both words up before the edit gives the dictionary a chance to remember the misses;
    // the lookup after AddEntry must not answer from such a remembered miss.
    EXPECT_TRUE(Keys(dictionary.Lookup("blorp")).empty());
    EXPECT_TRUE(Keys(dictionary.Lookup("blorpish")).empty());

    auto* editing = dynamic_cast<UDBrowsingAndEditingInterface_*>(
        dictionary.GetInterfaceByName("UDBrowsingAndEditingInterface"));
    ASSERT_NE(editing, nullptr);
    ComPtr<IDispatch> object;
    // FileObject returns a counted pointer, so Attach takes it without adding another reference.
    object.Attach(editing->FileObject());
    const ComPtr<IUDFile> editor = As<IUDFile>(object.Get());
    ASSERT_TRUE(editor);
    // The entry goes straight into the file object, past the dictionary, which has to notice the
    // change by itself.
    ASSERT_EQ(editor->AddEntry(Group(Noun(u"blorpish", u"\u3076\u308d")).Get(), nullptr), S_OK);

    EXPECT_EQ(Keys(dictionary.Lookup("blorpish")), (std::vector<std::string>{"blorpish"}));

    // The group behind a translation, for browsing.
    const Paraphrase_EX translation =
        dictionary.Lookup("blorpish").Current().FinePOSes().Current().Paraphrases().Current();
    ComPtr<IUnknown> group;
    group.Attach(editing->EntryGroupOf(translation));
    EXPECT_TRUE(As<IUDEntryGroup>(group.Get()));
}

TEST_F(RealUserDictionary, LearnedWeightsReachTheFile) {
    {
        // The inner block ends the life of the dictionary and the reading, and with them their
        // hold on the file, so that clearing file afterwards can really close it.
        Dictionary_EX dictionary = OpenUserDictionaryObject(file.Get(), true);
        SetUserDictionaryLearning(dictionary, true);
        auto* learning = dictionary.GetLearningInterface(true);
        ASSERT_NE(learning, nullptr);
        const FinePOS_EX reading = dictionary.Lookup("zorblax").Current().FinePOSes().Current();
        learning->SetWeight(reading, reading.Paraphrases().Current(), 0.3f);
        SetUserDictionaryLearning(dictionary, false);
    }
    file = nullptr;  // the last reference: the file closes

    ComPtr<IDispatch> reopened;
    reopened.Attach(OpenUserDictionaryDispatch(path, 1));
    Dictionary_EX dictionary = OpenUserDictionaryObject(reopened.Get(), true);
    SetUserDictionaryLearning(dictionary, true);
    const FinePOS_EX reading = dictionary.Lookup("zorblax").Current().FinePOSes().Current();
    float weight = 0.0f;
    ASSERT_TRUE(dictionary.GetLearningInterface(true)->GetWeight(reading, reading.Paraphrases().Current(), weight));
    // The stored weight has a limited step: 0.2998046875 is 307/1024, while 0.3 times 1024 is
    // 307.2. The value is exact in binary, so plain equality works.
    EXPECT_EQ(weight, 0.2998046875f);
}

// The program a user runs, with the file in front of the built-in
// dictionaries.
TEST_F(RealUserDictionary, TranslationUsesTheUserDictionary) {
    file = nullptr;  // written and closed
    const std::string program = std::string(MV_BINARY_DIR) + "/bin/mvtranslate";
    const std::string narrowPath = (dir.path() / "mine.mvuej").string();
    // Error output is merged into the result so that a failing expectation prints what the program
    // complained about. If the pipe cannot be opened the result is empty.
    const auto run = [&](const std::string& options) {
        const std::string command = program + options + " \"I have a zorblax. She blorfed it.\" 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
            pclose(pipe);
        }
        return output;
    };
    const std::string zorblax = "\u30be\u30eb\u30d6\u30e9\u30af\u30b9";
    // Run without the option first, to show that the built-in dictionaries do not give this
    // translation by themselves.
    EXPECT_EQ(run("").find(zorblax), std::string::npos);
    // The single quotes keep a path with spaces in one argument. The polite past checked below
    // appears nowhere in the file, which holds just the dictionary form and the plain past of the
    // verb, so it has to be built by conjugation.
    const std::string translated = run(" --user-dictionary '" + narrowPath + "'");
    EXPECT_NE(translated.find(zorblax), std::string::npos) << translated;
    // A verb of the user conjugates by its translation's class.
    EXPECT_NE(translated.find("\u305f\u3079\u307e\u3057\u305f"), std::string::npos) << translated;
}

}  // namespace
}  // namespace mv
