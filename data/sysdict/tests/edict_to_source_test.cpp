// The EDICT inversion, checked end to end: the script's output goes through
// the dictionary compiler and is read back by the engine's own reader.

#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "data/dictcompiler/dictionary_source_reader.h"
#include "engine/analysis/pos_names.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace mv {
namespace {

int RunScript(const std::string& edict, const std::string& output) {
    std::vector<std::string> args = {MV_PYTHON3_EXECUTABLE, MV_SYSDICT_SCRIPT, edict, output};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ToUtf8(const std::string& cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string in = cp932, out(in.size() * 3 + 1, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not code page 932";
    out.resize(out.size() - outLeft);
    return out;
}

// Builds the sample into a compiled dictionary in a folder of the test's own.
class EdictToSource : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string source = (dir_ / "sample.txt").string();
        ASSERT_EQ(RunScript(std::string(MV_TEST_SOURCE_DIR) + "/sample.edict", source), 0);
        std::ifstream in(source, std::ios::binary);
        dictcompiler::DictionarySource parsed = dictcompiler::ReadDictionarySource(in);
        const std::string compiled = (dir_ / "sample.sdej").string();
        dictcompiler::WriteCompiledDictionaryFile(parsed, compiled);
        dictionary_ = OpenCompiledDictionaryFile(compiled);
    }

    // The translations (UTF-8) of the word's reading with that part of
    // speech, in stored order; empty when there is no such reading.
    std::vector<std::string> Translations(const std::string& word, const char* pos) {
        std::vector<std::string> found;
        for (auto entry = dictionary_->Lookup(word); !entry.AtEnd(); entry.Next()) {
            for (auto fp = entry.Current().FinePOSes(); !fp.AtEnd(); fp.Next()) {
                if (fp.Current().POSCode() != POSCodeOfName(pos)) continue;
                for (auto pp = fp.Current().Paraphrases(); !pp.AtEnd(); pp.Next()) {
                    found.push_back(ToUtf8(pp.Current().StoredTranslation()));
                }
            }
        }
        return found;
    }

    bool Has(const std::string& word) { return !dictionary_->Lookup(word).AtEnd(); }

    testing::TempDir dir_;
    std::optional<Dictionary_EX> dictionary_;
};

TEST_F(EdictToSource, GlossesBecomeHeadwordsOfTheirPartOfSpeech) {
    struct Case {
        const char* word;
        const char* pos;
        std::vector<std::string> translations;
    };
    const Case cases[] = {
        {"dog", "N", {"犬", "狗"}},          // nested note dropped; the common entry first
        {"eat", "VT01", {"食べる"}},          // "to " dropped; transitive
        {"live on", "VT01", {"食べる"}},      // second sense, note dropped
        {"run", "VI01", {"走る"}},            // intransitive
        {"do", "VT01", {"する"}},             // usually written in kana
        {"greeting", "N", {"挨拶"}},
        {"red", "ADJ", {"赤い"}},
        {"quiet", "ADJ", {"静か"}},
        {"slowly", "ADV", {"ゆっくり"}},      // kana-only headword
        {"cat", "N", {"猫", "猫一", "猫二", "猫三", "猫四"}},  // at most five
        {"eat", "N", {}},
        {"dog", "VT01", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translations(c.word, c.pos), c.translations) << c.word << " as " << c.pos;
    }
}

TEST_F(EdictToSource, SkipsWhatItCannotMapSoundly) {
    const char* absent[] = {
        "a polite word spoken on meeting",  // a description, not a headword
        "to eat",                           // kept only without "to "
        "exist",                            // a verb of unknown transitivity
        "hello",                            // an interjection
        "spy",                              // a derogatory sense
        "archaism",                         // an archaic sense
        "breath",                           // a headword code page 932 cannot hold
    };
    for (const char* word : absent) EXPECT_FALSE(Has(word)) << word;
}

TEST_F(EdictToSource, IsTheGeneralDictionary) {
    // Technical dictionaries use 100-997 and get rules of their own.
    EXPECT_EQ(dictionary_->DictionaryNumber(), 1);
}

TEST(EdictToSourceScript, FailsWithoutItsInput) {
    testing::TempDir dir;
    EXPECT_NE(RunScript((dir / "missing.edict").string(), (dir / "out.txt").string()), 0);
}

}  // namespace
}  // namespace mv
