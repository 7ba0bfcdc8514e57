// Undefined words, misspelling guesses, translation contexts and the file
// analyzer, through the engine object as a client calls them, with the
// engine's own analysis over a small dictionary.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/analysis/pos_names.h"
#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/translation_engine.h"
#include "engine/base/string_conversions.h"
#include "platform/com/safearray.h"

namespace mv::testing {
namespace {

// Opens a "compiled dictionary" written as its number, then headword and
// part of speech pairs.
class WordListOpeners final : public DictionaryOpeners {
public:
    explicit WordListOpeners(std::string builtIn) : builtIn_(std::move(builtIn)) {}
    std::string BuiltInSystemDictionaryPath() override { return builtIn_; }
    // Reads the text form used by kWords: the first token is the dictionary number, then come
    // pairs such as "cat N". A file that is missing or does not start with a number throws with
    // code 2. The loop ends when a full pair can no longer be read, so a word without a part of
    // speech at the end is not added.
    Dictionary_EX OpenCompiledDictionary(const std::string& path) override {
        std::ifstream file(path);
        unsigned number = 0;
        if (!(file >> number)) throw FileException(path, 2);
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        dictionary.Get()->SetDictionaryNumber(static_cast<std::uint16_t>(number));
        std::string word;
        std::string pos;
        while (file >> word >> pos) {
            FinePOS_EX fp = dictionary->AddEntry(word).AddFinePOS();
            fp.EntryRep()->SetPOSCode(fp.Id(), POSCodeOfName(pos));
            // Gives each part of speech one paraphrase with a dummy translation; the tests here
            // look at words and never at this text.
            Paraphrase_EX pp = fp.AddParaphrase();
            pp.EntryRep()->SetStoredTranslation(pp.Id(), "x");
        }
        return dictionary;
    }

private:
    std::string builtIn_;
};

// The two literals are joined, so the space after the last "ART" in the first one keeps it apart
// from "receive". Inflected forms such as "saw" and "ran" are entries of their own, and so is the
// full stop. Words missing here, such as "blorfen", are what the tests expect to be undefined.
constexpr const char* kWords =
    "1 we PRN saw VT01 see VT01 a ART big ADJ black ADJ cat N today ADV . PRD the ART "
    "receive VT01 dog N ran VI01 then ADV";

class TextFacetsTest : public PreferencesFixture {
protected:
    // Order matters: both files must exist before anything opens them, and each temporary stream
    // is closed at the end of its statement, so the text is on disk by then. The engine receives
    // the fixture's own preferences object, which is why a later Put reaches it without setting
    // the preferences again.
    TextFacetsTest() {
        std::ofstream(dir / "words.sdej") << kWords;
        std::ofstream(dir / std::string(kBuiltInSystemDictionaryName)) << kWords;
        InstallDictionaryOpeners(std::make_shared<WordListOpeners>(Path(std::string(kBuiltInSystemDictionaryName))));
        Dictionaries({Path("words.sdej")});
        engine->put_Preferences(prefs->AsDispatch());
        engine->put_ErrorInterface(static_cast<ITranslationError*>(errors.Get()));
    }

    // Returns a bare pointer without a reference for the caller. The vector keeps the source alive
    // until the fixture ends, so the result can be passed straight into a call.
    IDispatch* Source(std::u16string_view text) {
        sources.push_back(MakeComObject<MemoryTranslationSource>(text));
        return static_cast<ITranslationSource*>(sources.back().Get());
    }

    std::pair<UINT, UINT> NextUndefinedWord(IUnknown* source) {
        // Starts from a value that no test expects, so an output left unwritten cannot be mistaken
        // for the (0, 0) that means nothing was found.
        UINT offset = 99;
        UINT length = 99;
        EXPECT_EQ(S_OK, static_cast<IScanForUndefinedWords*>(engine.Get())
                            ->GetNextUndefinedWord(source, &offset, &length, nullptr));
        return {offset, length};
    }

    std::vector<std::u16string> Guesses(std::u16string_view word) {
        Bstr text(word);
        Variant suggestions;
        EXPECT_EQ(S_OK, engine->GuessPossibleMisspellings(text.Get(), &suggestions));
        // Holds for an empty result too: a word without guesses still gives a string array, only
        // with no elements.
        EXPECT_EQ(VT_ARRAY | VT_BSTR, V_VT(&suggestions));
        return SafeArrayToWideStrings(suggestions);
    }

    // The result may be null even though the call gives S_OK, so callers must test it before
    // passing it to Strings.
    ComPtr<IDispatch> Context(IDispatch* initial, std::u16string_view text) {
        ComPtr<IDispatch> context;
        EXPECT_EQ(S_OK, engine->BuildContext(initial, Source(text), context.ReleaseAndGetAddressOf()));
        return context;
    }

    static std::vector<std::u16string> Strings(IDispatch* context) {
        ComPtr<IStringArrayTranslationContext> array;
        EXPECT_EQ(S_OK, context->QueryInterface(IidOf<IStringArrayTranslationContext>(),
                                                array.ReleaseAndGetVoidAddressOf()));
        UINT count = 0;
        EXPECT_EQ(S_OK, array->GetStringCount(&count));
        std::vector<std::u16string> strings;
        for (UINT i = 0; i < count; ++i) {
            Bstr text;
            EXPECT_EQ(S_OK, array->GetString(i, text.ReleaseAndGetAddressOf()));
            strings.push_back(text.Str());
        }
        Bstr none;
        // The count is also the first index past the end, and asking for it must be refused rather
        // than answered with an empty string.
        EXPECT_EQ(E_INVALIDARG, array->GetString(count, none.ReleaseAndGetAddressOf()));
        return strings;
    }

    // Member initializers run before the constructor body, so the engine already exists when the
    // body gives it its preferences.
    ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
    std::vector<ComPtr<MemoryTranslationSource>> sources;
};

using Found = std::pair<UINT, UINT>;

TEST_F(TextFacetsTest, UndefinedWordsThroughTheEngine) {
    // "We saw a big black " takes positions 0 to 18, so "blorfen" starts at 19 and has 7 letters.
    // "We" is not reported although the list has only "we".
    EXPECT_EQ(Found(19, 7), NextUndefinedWord(Source(u"We saw a big black blorfen today.")));
    EXPECT_EQ(Found(0, 0), NextUndefinedWord(Source(u"We saw a big black cat today.")));
    // Line breaks are counted as the client sent them.
    EXPECT_EQ(Found(17, 7), NextUndefinedWord(Source(u"We saw a cat.\r\nA blorfen ran.")));
    EXPECT_EQ(E_INVALIDARG, engine->GetNextUndefinedWord(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(TextFacetsTest, ASecondCallContinuesWhereTheSourceStands) {
    ComPtr<ChunkSource> source = MakeComObject<ChunkSource>(
        std::vector<std::u16string>{u"We saw a zqxwv.", u" The dog ran then.", u" A big blorfen ran."});
    // The reading position belongs to the source and not to the engine, so the same object must be
    // passed to every call for the scan to go on.
    IUnknown* client = static_cast<ITranslationSource*>(source.Get());
    EXPECT_EQ(Found(9, 5), NextUndefinedWord(client));
    // The third chunk is still unread: offsets count from its start.
    EXPECT_EQ(Found(7, 7), NextUndefinedWord(client));
    EXPECT_EQ(Found(0, 0), NextUndefinedWord(client));
}

TEST_F(TextFacetsTest, MisspellingGuessesOfANearMiss) {
    const std::vector<std::u16string> guesses = Guesses(u"recieve");
    // Other guesses are allowed beside the right one, so the list is searched instead of compared.
    EXPECT_NE(guesses.end(), std::find(guesses.begin(), guesses.end(), u"receive"));
    // The guess takes over the capital of the misspelt word: the dictionary has "cat", the answer
    // is "Cat".
    EXPECT_EQ((std::vector<std::u16string>{u"Cat"}), Guesses(u"Cst"));
    EXPECT_TRUE(Guesses(u"").empty());
    EXPECT_TRUE(Guesses(u"zzzzzzzz").empty());
}

TEST_F(TextFacetsTest, ContextsCarryTheOpenElements) {
    LONG has = -1;
    EXPECT_EQ(S_OK, engine->HasContext(&has));
    EXPECT_EQ(0, has);
    // Neither HTML nor SGML: no context.
    ComPtr<IDispatch> none = Context(nullptr, u"<div><p>abc");
    EXPECT_FALSE(none);

    // Turning HTML on makes contexts available on the same engine; it is asked again without being
    // given its preferences anew.
    Put(u"HTML", u"1");
    EXPECT_EQ(S_OK, engine->HasContext(&has));
    EXPECT_EQ(1, has);
    ComPtr<IDispatch> open = Context(nullptr, u"<div><p>abc");
    ASSERT_TRUE(open);
    // Open elements are listed from the outermost inward, and an empty string follows them.
    EXPECT_EQ((std::vector<std::u16string>{u"<div>", u"<p>", u""}), Strings(open.Get()));
    // The first context is passed in as the starting state, so the end tags meet the elements
    // opened in the earlier text. With both closed the list is wholly empty, without even the
    // empty last string.
    ComPtr<IDispatch> closed = Context(open.Get(), u"</p></div>");
    ASSERT_TRUE(closed);
    EXPECT_EQ(std::vector<std::u16string>{}, Strings(closed.Get()));
    // An initial context without the string interface is none.
    EXPECT_EQ(std::vector<std::u16string>{}, Strings(Context(static_cast<ITranslationError*>(errors.Get()),
                                                             u"</p></div>").Get()));
    // Neither the absent context nor the unsuitable initial one is reported to the client as an
    // error.
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(TextFacetsTest, FileAnalyzerGivesSGMLDocuments) {
    const std::u16string text = u"<!DOCTYPE report PUBLIC \"-//Acme//DTD Report//EN\">\r\n<report>x</report>";
    struct Case {
        std::u16string name;
        bool document;
    };
    // Only the extension of the last path part decides, and its case does not matter. "dir.sgml/x"
    // is refused because its dot belongs to the folder, and "x.sgmlx" because the extension must
    // match whole.
    const Case cases[] = {{u"x.SGML", true},       {u"/a.b/c.sgm", true}, {u"x.sgmlx", false},
                          {u"x.html", false},      {u"x", false},         {u"dir.sgml/x", false}};
    for (const Case& c : cases) {
        ComPtr<ChunkSource> source = MakeComObject<ChunkSource>(std::vector<std::u16string>{text});
        Bstr name(c.name);
        ComPtr<IDispatch> document;
        EXPECT_EQ(S_OK, engine->AnalyzeFile(name.Get(), static_cast<ITranslationSource*>(source.Get()),
                                            document.ReleaseAndGetAddressOf()));
        EXPECT_EQ(c.document, static_cast<bool>(document)) << ToNarrow(c.name, CP_UTF8);
        // The decision is made from the name alone; no text is read until the document type is
        // asked for.
        EXPECT_EQ(0, source->reads);
        if (!document) continue;
        ComPtr<IMerovanceSGMLDocument> sgml;
        ASSERT_EQ(S_OK, document->QueryInterface(IidOf<IMerovanceSGMLDocument>(), sgml.ReleaseAndGetVoidAddressOf()));
        for (int i = 0; i < 2; ++i) {
            Bstr id;
            EXPECT_EQ(S_OK, sgml->GetDocType(id.ReleaseAndGetAddressOf()));
            EXPECT_EQ(u"-//Acme//DTD Report//EN", id.Str());
        }
        // Taken after two successful calls. A further call must leave the count alone, which shows
        // that the document keeps the type it found.
        const int reads = source->reads;
        EXPECT_GT(reads, 0);
        Bstr again;
        sgml->GetDocType(again.ReleaseAndGetAddressOf());
        EXPECT_EQ(reads, source->reads);
    }
}

TEST_F(TextFacetsTest, UnreadableSGMLFilesFailClearly) {
    ComPtr<ChunkSource> source = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"<!DOCTYPE a PUBLIC 'b'>"});
    // The failure is set before AnalyzeFile, which still succeeds because it does not read. The
    // source's own error code then comes out of GetDocType unchanged.
    source->failWith = STG_E_FILENOTFOUND;
    Bstr name(u"missing.sgml");
    ComPtr<IDispatch> document;
    ASSERT_EQ(S_OK, engine->AnalyzeFile(name.Get(), static_cast<ITranslationSource*>(source.Get()),
                                        document.ReleaseAndGetAddressOf()));
    ComPtr<IMerovanceSGMLDocument> sgml;
    ASSERT_EQ(S_OK, document->QueryInterface(IidOf<IMerovanceSGMLDocument>(), sgml.ReleaseAndGetVoidAddressOf()));
    Bstr id;
    EXPECT_EQ(STG_E_FILENOTFOUND, sgml->GetDocType(id.ReleaseAndGetAddressOf()));
    // Nothing was kept: once the file can be read, the next call reads it.
    source->failWith = S_OK;
    EXPECT_EQ(S_OK, sgml->GetDocType(id.ReleaseAndGetAddressOf()));
    // The public identifier is found in single quotes as well as in the double quotes of the
    // previous test.
    EXPECT_EQ(u"b", id.Str());

    // No source at all: refused, no document.
    EXPECT_EQ(E_INVALIDARG, engine->AnalyzeFile(name.Get(), nullptr, document.ReleaseAndGetAddressOf()));
    // The variable held the earlier document until the call released it, so null here means that
    // the refused call stored nothing.
    EXPECT_FALSE(document);
}

}  // namespace
}  // namespace mv::testing
