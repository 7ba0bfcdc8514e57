// Translation runs over real translation-memory archives: a stored sentence
// replaces machine translation, similar sentences are found unless they hold
// Japanese, a damaged archive is reported once and the run goes on, and runs
// with and without archives may start together.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/memory/tbe_dictionary.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/tests/prefs_test_doubles.h"
#include "engine/server/translation_engine.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {
namespace {

// A numbered temporary dictionary for the system dictionary; the real
// archive reader for archives.
class ArchiveOpeners final : public DictionaryOpeners {
public:
    explicit ArchiveOpeners(std::string builtIn) : builtIn_(std::move(builtIn)) {}
    std::string BuiltInSystemDictionaryPath() override { return builtIn_; }
    // Ignores the path and adds no entries, so the dictionary carries nothing but its number.
    // Words without archive text can then show up in the output in English, which is how the
    // damaged archive test recognises its third sentence.
    Dictionary_EX OpenCompiledDictionary(const std::string&) override {
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        dictionary.Get()->SetDictionaryNumber(1);
        return dictionary;
    }

private:
    std::string builtIn_;
};

std::string Sjis(std::u16string_view text) { return ToNarrow(text, 932); }

class ArchiveRunTest : public ::testing::Test {
protected:
    ArchiveRunTest() {
        // What the file holds does not matter here: ArchiveOpeners hands out its path but opens a
        // temporary dictionary in its place.
        std::ofstream(dir / std::string(kBuiltInSystemDictionaryName)) << 1;
        previous = InstallDictionaryOpeners(
            std::make_shared<ArchiveOpeners>((dir / std::string(kBuiltInSystemDictionaryName)).string()));
    }
    // The openers are installed for the whole process, so the earlier ones must come back before
    // the next test.
    ~ArchiveRunTest() override { InstallDictionaryOpeners(previous); }

    // An archive of sentences with one translation in all three formalities.
    std::string Archive(const std::string& name, const std::vector<std::pair<std::string, std::u16string>>& entries) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path).close();
        TBE_File file;
        file.Open(path.string(), true);
        for (const auto& [key, japanese] : entries) {
            TBERecord record;
            record.key = key;
            // With the same text in all three fields, the expected output does not depend on the
            // formality a run asks for.
            record.dearu = record.desu = record.da = Sjis(japanese);
            EXPECT_TRUE(file.AddRecord(record));
        }
        return path.string();
    }

    ComPtr<TranslationPreferences> Preferences(const std::vector<std::string>& archives) {
        ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
        std::vector<std::string> list{"builtin://" + std::string(kBuiltInSystemDictionaryName)};
        list.insert(list.end(), archives.begin(), archives.end());
        list.push_back("");
        // The position in the list becomes part of the preference name. With one archive,
        // Dictionary_0 is the system dictionary, Dictionary_1 the archive and Dictionary_2 the
        // empty closing entry.
        for (std::size_t i = 0; i < list.size(); ++i) Put(prefs.Get(), u"Dictionary_" + ToWide(std::to_string(i)), list[i]);
        return prefs;
    }
    static void Put(TranslationPreferences* prefs, std::u16string_view name, const std::string& value) {
        Bstr n(name);
        Bstr v(std::u16string_view(ToWide(value)));
        ASSERT_EQ(S_OK, prefs->put_Preference(n.Get(), v.Get()));
    }

    // Makes a new engine for each call, so calls share only the preferences and the error object.
    // The error object may be null, as in the threaded test.
    static std::u16string Translate(TranslationPreferences* prefs, std::u16string_view text, IDispatch* errors) {
        ComPtr<TranslationEngine> engine = MakeComObject<TranslationEngine>();
        engine->put_Preferences(prefs->AsDispatch());
        Bstr source(text);
        Bstr translated;
        EXPECT_EQ(S_OK, static_cast<ITranslationEngine2*>(engine.Get())
                            ->Translate1(source.Get(), errors, translated.ReleaseAndGetAddressOf()));
        return translated.Str();
    }
    IDispatch* Errors() { return static_cast<RecordingTranslationError::DefaultDispatch*>(errors.Get()); }

    // Declared first, so that it is entered before the errors object is made and left only after
    // that object has been released.
    ApartmentScope apartment;
    TempDir dir;
    std::shared_ptr<DictionaryOpeners> previous;
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
};

TEST_F(ArchiveRunTest, StoredSentencesReplaceMachineTranslation) {
    const std::string archive = Archive("memory.tma", {{"The cat sleeps.", u"猫が眠る。"},
                                                       {"I like the red car very much.", u"赤い車が大好きだ。"}});
    ComPtr<TranslationPreferences> prefs = Preferences({archive});
    Put(prefs.Get(), u"UseFuzzy", "1");
    Put(prefs.Get(), u"FuzzyStrength", "Loose");

    const std::u16string out = Translate(prefs.Get(), u"The cat sleeps. The dog runs.", Errors());
    EXPECT_NE(std::u16string::npos, out.find(u"猫が眠る。")) << ToNarrow(out, CP_UTF8);
    // The first and the last match are the same, so the stored sentence was written exactly once.
    // The check before it rules out that both are npos.
    EXPECT_EQ(out.find(u"猫が眠る。"), out.rfind(u"猫が眠る。"));
    // Similar enough, unless the sentence holds a Japanese character.
    const std::u16string similar = Translate(prefs.Get(), u"I like the red bus very much.", Errors());
    EXPECT_NE(std::u16string::npos, similar.find(u"赤い車")) << ToNarrow(similar, CP_UTF8);
    // Searches for the whole phrase, since the source sentence itself holds 車 and may bring that
    // character into the output.
    EXPECT_EQ(std::u16string::npos, Translate(prefs.Get(), u"I like the red 車 very much.", Errors()).find(u"赤い車"));
    // The sentence that matched above must no longer match once the fuzzy search is off, which
    // shows that the match came from that search and not from an exact one.
    Put(prefs.Get(), u"UseFuzzy", "0");
    EXPECT_EQ(std::u16string::npos, Translate(prefs.Get(), u"I like the red bus very much.", Errors()).find(u"赤い車"));
    EXPECT_TRUE(errors->entries.empty());
}

TEST_F(ArchiveRunTest, ADamagedArchiveIsReportedOnceAndTheRunEndsNormally) {
    const std::string archive =
        Archive("damaged.tma", {{"The first one.", u"一つ目。"}, {"The second one.", u"二つ目。"}});
    {
        // The second record's key offset goes wrong.
        TBE_File file;
        file.Open(archive, false);
        std::string text = "The second one.";
        TBERecord record;
        ASSERT_TRUE(file.ExactLookup(text, record, TBE_File::kForward));
        // The lookup gives the node of the record in the forward index, and the node gives the
        // record's offset in the file. The write below needs that offset to hit the second record
        // and leave the first one readable.
        const std::uint32_t slot = file.ReadNode(record.forwardNode).record;
        // The archive has to be closed before its bytes are changed through a second stream, or
        // the two could get in each other's way.
        file.Close();
        std::fstream bytes(archive, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(slot + 16);
        // The length is given because the first byte is a zero, at which a plain string write
        // would stop.
        bytes.write("\0\3", 2);
    }
    ComPtr<TranslationPreferences> prefs = Preferences({archive});
    const std::u16string out = Translate(prefs.Get(), u"The first one. The second one. The third one.", Errors());
    EXPECT_NE(std::u16string::npos, out.find(u"一つ目。"));
    EXPECT_EQ(std::u16string::npos, out.find(u"二つ目。"));
    // The sentence after the damaged record is still handled, so the run did not stop at the
    // error.
    EXPECT_NE(std::u16string::npos, out.find(u"third")) << ToNarrow(out, CP_UTF8);
    // Three sentences are looked up after the damage was done, yet there is a single entry, and it
    // names the archive by its full path.
    ASSERT_EQ(1u, errors->entries.size());
    EXPECT_EQ(2, errors->entries[0].severity);
    EXPECT_EQ(6, errors->entries[0].code);
    EXPECT_EQ(ToWide(archive), std::u16string(BstrView(V_BSTR(&errors->entries[0].arg1))));
}

TEST_F(ArchiveRunTest, RunsWithAndWithoutArchivesStartTogether) {
    const std::string first = Archive("first.tma", {{"Good morning.", u"おはよう。"}});
    const std::string second = Archive("second.tma", {{"Good night.", u"おやすみ。"}});
    struct Run {
        ComPtr<TranslationPreferences> prefs;
        std::u16string text;
        std::u16string expected;  // empty: no archive text
        std::u16string out;
    };
    // Each run finds the sentence its own archive holds. The third has no archive at all and must
    // not pick up text from the other two, which run at the same time.
    Run runs[] = {
        {Preferences({first}), u"Good morning. Good night.", u"おはよう。", {}},
        {Preferences({second}), u"Good morning. Good night.", u"おやすみ。", {}},
        {Preferences({}), u"Good morning. Good night.", {}, {}},
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (Run& run : runs) {
            // The reference is to the array element, which stays in place until the join. Each
            // thread writes only its own element, so out needs no lock.
            threads.emplace_back([&run] {
                // COM is set up per thread, so the fixture's apartment does not cover this one.
                ApartmentScope apartment;
                // Passes no error object, as the fixture's recorder would otherwise be shared by
                // three threads. Only the last of the three outputs is kept and checked.
                for (int i = 0; i < 3; ++i) run.out = Translate(run.prefs.Get(), run.text, nullptr);
            });
        }
        // All threads must have ended before out is read below.
        for (std::thread& thread : threads) thread.join();
        for (const Run& run : runs) {
            if (run.expected.empty()) {
                EXPECT_EQ(std::u16string::npos, run.out.find(u"おはよう。"));
                EXPECT_EQ(std::u16string::npos, run.out.find(u"おやすみ。"));
            } else {
                EXPECT_NE(std::u16string::npos, run.out.find(run.expected)) << ToNarrow(run.out, CP_UTF8);
            }
        }
    }
}

}  // namespace
}  // namespace mv::testing
