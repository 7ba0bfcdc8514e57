/*
 * Turns short test descriptions into dictionary sources, opens them as compiled dictionaries and
 * collects the alternates that a set reports. SetUp installs the factory of the counting learning
 * interface before a test opens a dictionary, and TearDown takes it out again. The counters and
 * switches are static and therefore shared by all instances, so SetUp also resets them; the
 * weights belong to the single instance.
 */
#pragma once
// Small compiled dictionaries, a set builder that keeps what was reported,
// and a learning interface that counts what it is asked.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/compiled_learning_interface.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "engine/generation/alternates/alternate_word_set.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {

inline int Category(const char* japaneseName) { return JapaneseCategoryCode(japaneseName); }
inline int ConjugationCode(const char* japaneseName) {
    return JapaneseCategoryToConjugationCode(JapaneseCategoryCode(japaneseName));
}
// Texts of the tests are UTF-8; dictionaries and sets hold code page 932.
// The grammar category a client passes as SrcPOS for a part of speech.
inline std::uint32_t SrcPOSOf(const char* posName) {
    return static_cast<std::uint32_t>(POSCodeToGrammarCategory(POSCodeOfName(posName)));
}

// The stored text puts the written stem in braces and romaji after it, and the category supplies
// the ending: "{調べ}-" with "VV" is reported as 調べる, "{検索}su-" with "Vsu" as 検索する.
inline ParaphraseSource Translation(const std::string& stored, const char* category, std::int32_t key = 0) {
    ParaphraseSource pp;
    pp.translation = Sjis(stored);
    pp.conjugationClass = Category(category);
    pp.key = key;
    return pp;
}

// The grammar codes carry the particles that make a reading phrasal: {"", "up", "on"} under the
// entry "look" is reported with the source text "look up on".
inline FinePOSSource Reading(const char* posName, std::vector<ParaphraseSource> paraphrases,
                             std::array<std::string, 3> grammarCodes = {}) {
    FinePOSSource fp;
    fp.posCode = POSCodeOfName(posName);
    fp.grammarCodes = std::move(grammarCodes);
    fp.paraphrases = std::move(paraphrases);
    return fp;
}

// Weights kept in memory with every call counted; answers as having a
// weights file unless told otherwise.
class CountingLearningInterface final : public CompiledLearningInterface {
public:
    // Static, because the factory hands out instances as the base type and a test sets or reads
    // these without holding one. The counts are sums over all instances.
    static inline std::atomic<int> gets{0}, sets{0}, resets{0};
    static inline std::atomic<bool> available{true};
    static inline std::atomic<bool> refuseLocks{false};

    static std::unique_ptr<CompiledLearningInterface> Make() { return std::make_unique<CountingLearningInterface>(); }
    static void ResetCounts() {
        gets = sets = resets = 0;
        available = true;
        refuseLocks = false;
    }

    // Not counted in resets, which covers single weights only.
    void ResetAllWeights() override {
        std::lock_guard guard(lock_);
        weights_.clear();
    }
    bool GetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float& weight) override;
    void ResetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase) override {
        // Counted like the other calls, but refuseLocks has no effect here.
        ++resets;
        std::lock_guard guard(lock_);
        weights_.erase({finePOS.Id(), paraphrase.Id()});
    }
    void SetWeight(FinePOS_EX finePOS, Paraphrase_EX paraphrase, float weight) override;
    bool HasStatsFile() override { return available; }
    void SetStatsFile(const char*) override {}

    // Lets a test look at a weight without raising gets or meeting refuseLocks. An empty result
    // means that no weight is stored, which differs from a stored 0 or -1.
    std::optional<float> Weight(const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase) {
        std::lock_guard guard(lock_);
        auto it = weights_.find({finePOS.Id(), paraphrase.Id()});
        if (it == weights_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::mutex lock_;
    std::map<std::pair<FinePOSId, ParaphraseId>, float> weights_;
};

// Alternates as the client hears them.
struct Reports {
    std::vector<ReportedAlternate> all;
    AlternateReport Callback() {
        // The callback holds the address of this object, so the Reports must neither move nor go
        // away while the callback can still be called. Assigning a fresh Reports to it is fine,
        // since the address stays the same.
        return [this](ReportedAlternate&& alternate) { all.push_back(std::move(alternate)); };
    }
    std::vector<std::string> Translations() const {
        std::vector<std::string> texts;
        for (const auto& a : all) texts.push_back(Utf8(a.translation));
        return texts;
    }
    std::vector<std::string> SourceTexts() const {
        std::vector<std::string> texts;
        for (const auto& a : all) texts.push_back(a.sourceText);
        return texts;
    }
};

class AlternatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CountingLearningInterface::ResetCounts();
        SetCompiledLearningInterfaceFactory(&CountingLearningInterface::Make);
    }
    void TearDown() override { SetCompiledLearningInterfaceFactory(nullptr); }

    Dictionary_EX Open(std::vector<EntrySource> entries, std::uint16_t number = 1, const std::string& name = "") {
        DictionarySource source;
        source.number = number;
        source.entries = std::move(entries);
        // Unnamed dictionaries get d0.sdej, d1.sdej and so on, so several can be open in one test.
        // The counter does not advance when a name is given.
        return OpenWritten(dir_, source, CompiledFormat::k50,
                           name.empty() ? "d" + std::to_string(counter_++) + ".sdej" : name);
    }

    std::unique_ptr<AlternateWordSet> Build(const std::vector<Dictionary_EX>& dictionaries, const std::string& word,
                                            const std::string& target, AltWordInfo info, Reports& reports,
                                            std::int32_t digits = 2) {
        AlternateWordSettings settings{dictionaries, digits};
        // The target is converted from UTF-8 here, so callers must not pass text that is already
        // in code page 932.
        return NewAlternateWordSet(word, Sjis(target), info, settings, reports.Callback());
    }

    static CountingLearningInterface& Learning(const Dictionary_EX& dictionary) {
        // The cast to a reference throws std::bad_cast if the dictionary's interface is of another
        // type, for instance one made by a different factory.
        return dynamic_cast<CountingLearningInterface&>(*dictionary.GetLearningInterface(false));
    }

    // Members of derived fixtures are destroyed before this one, so a dictionary kept there is
    // gone before the directory.
    TempDir dir_;
    int counter_ = 0;
};

}  // namespace mv::testing
