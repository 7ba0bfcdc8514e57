// Words per second through token preparation and the word look-up of whole
// sentences of running English text, over the built-in system dictionary
// behind the translator's rewriting stack (the file next to the programs,
// or the one MV_SYSTEM_DICTIONARY names).

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/analysis/sentence_analysis.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"
#include "platform/win32/codepage.h"

namespace {

using namespace mv::tokentype;

// Has to end in a full stop or question mark, because Sentences stores a sentence just when it
// meets one; words after the last mark would be counted but never looked up.
const char* const kText =
    "When the weather turned cold last week, my neighbours finally decided to repair the old fence "
    "behind their house. They had talked about it for months, but nobody wanted to spend a whole "
    "Saturday carrying wooden boards across the garden. In the end, three of us helped them. We "
    "started early in the morning, and by noon most of the broken posts were gone. Their youngest "
    "son kept asking questions about every tool we used, so the work went slowly. Still, it was a "
    "pleasant day. After lunch we painted the new boards a dark green colour, which matched the "
    "door of the shed. The paint dried quickly because the air was so dry. Later that evening we "
    "sat on the porch, drank hot tea and watched the lights come on along the street. Everyone "
    "agreed that the fence looked much better than before, and the children were already planning "
    "to paint a small picture on the last board. Do you think it will last another twenty years? "
    "I hope so, since none of us wants to do it again soon.";

std::filesystem::path SystemDictionaryPath() {
    // A path from the environment wins and is returned unchecked; the benchmarks test that the
    // file exists.
    if (const char* path = std::getenv("MV_SYSTEM_DICTIONARY")) return path;
    // Reads the running program's own path through Linux's /proc, so the result doesn't depend on
    // the working directory. It throws if the link can't be read.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // Goes up two levels and then into bin: a program at /b/bench/x looks in /b/bin.
    return self.parent_path().parent_path() / "bin" / "Merovance E to J Dictionary.sdej";
}

// The text as the pipeline would hand it over: words, blanks and
// punctuation tokens, each sentence closed by EndOfSentence.
struct Sentences {
    // Walks the text once, cutting it into runs of letters and digits, blanks and single marks.
    // "week, my" gives the tokens "week", ",", a blank and "my".
    Sentences() {
        std::vector<mv::Token> sentence;
        // Makes the token, files its text in the store under that token and adds it to the current
        // sentence, so a token and its text can't get out of step.
        const auto add = [&](std::uint32_t type, const std::string& text) {
            const mv::Token token = generator.NewToken(type);
            store.SetText(token, mv::ToWide(text, CP_UTF8));
            sentence.push_back(token);
            // Blanks and sentence marks don't count as words. A comma does, because it is added
            // with the type Word below: "week, my" adds 3.
            if (type == Word || type == Number) ++words;
        };
        const std::string text = kText;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char may hold.
            if (std::isalnum(static_cast<unsigned char>(c))) {
                std::size_t end = i;
                while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
                const std::string word = text.substr(i, end - i);
                // The first character alone decides the type, so a run such as "20th" would be a
                // Number.
                add(std::isdigit(static_cast<unsigned char>(c)) ? Number : Word, word);
                i = end;
            } else if (c == ' ') {
                add(Space, " ");
                ++i;
            } else {
                add(c == '.' ? Period : c == '?' ? QuestionMark : Word, std::string(1, c));
                ++i;
                if (c == '.' || c == '?') {
                    // Bypasses add, so this closing token gets no text in the store. The blank
                    // after the mark becomes the first token of the next sentence.
                    sentence.push_back(generator.NewToken(EndOfSentence));
                    all.push_back(sentence);
                    sentence.clear();
                }
            }
        }
    }

    // The tokens in all refer to texts in store, so both must stay together for as long as the
    // sentences are used.
    mv::TokenIdGenerator generator;
    mv::TokenTextStore store;
    std::vector<std::vector<mv::Token>> all;
    std::size_t words = 0;
};

// One pass over the text through the given stack.
std::size_t PrepareAndLookUp(const mv::Dictionary_EX& stack, Sentences& sentences) {
    const mv::TranslationOptions options;
    // Points into sentences, which is why the parameter can't be const: preparation is handed the
    // same generator and store that made the tokens.
    const mv::PreparationContext context{&sentences.generator, &sentences.store, nullptr};
    std::size_t readings = 0;
    for (const std::vector<mv::Token>& sentence : sentences.all) {
        mv::SentenceAnalysis analysis(options, {true, true, false}, stack);
        analysis.PrepareWords(sentence, true, false, context);
        // The callback is required but has nothing to do here, so it ignores what it is given.
        analysis.LookUpAllWords([](const std::string&, std::uint16_t) {});
        readings += analysis.readings.size();
    }
    return readings;
}

void Report(benchmark::State& state, const Sentences& sentences) {
    // One pass covers the whole text, so passes times words is the total handled.
    const auto words = static_cast<double>(state.iterations() * sentences.words);
    state.SetItemsProcessed(static_cast<std::int64_t>(words));
    // kIsRate makes the library divide the total by the elapsed time.
    state.counters["words/s"] = benchmark::Counter(words, benchmark::Counter::kIsRate);
}

// A long run: the translator keeps its stack, so words met before are
// answered from what the stack remembers.
void BM_PrepareAndLookUpRunningText(benchmark::State& state) {
    const std::filesystem::path path = SystemDictionaryPath();
    if (!std::filesystem::exists(path)) {
        // The return must follow, since SkipWithError marks the run but doesn't leave the
        // function.
        state.SkipWithError("no system dictionary (build mv_system_dictionary or set MV_SYSTEM_DICTIONARY)");
        return;
    }
    // Made before the loop, so the first pass meets the words new and later passes find them
    // remembered.
    const mv::Dictionary_EX stack = mv::Dictionary_EX::MakeRewritingComposite({mv::OpenCompiledDictionaryFile(path)});
    Sentences sentences;
    std::size_t readings = 0;
    for (auto _ : state) readings += PrepareAndLookUp(stack, sentences);
    benchmark::DoNotOptimize(readings);
    Report(state, sentences);
}
BENCHMARK(BM_PrepareAndLookUpRunningText)->Unit(benchmark::kMillisecond);

// A fresh run over the text each time: a new stack that has met no word yet.
void BM_PrepareAndLookUpRunningTextFreshStack(benchmark::State& state) {
    const std::filesystem::path path = SystemDictionaryPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no system dictionary (build mv_system_dictionary or set MV_SYSTEM_DICTIONARY)");
        return;
    }
    // Opened once, outside the timing. The loop rebuilds just the rewriting stack over it, so the
    // result includes making that stack but not opening the file.
    const mv::Dictionary_EX compiled = mv::OpenCompiledDictionaryFile(path);
    Sentences sentences;
    std::size_t readings = 0;
    for (auto _ : state) {
        const mv::Dictionary_EX stack = mv::Dictionary_EX::MakeRewritingComposite({compiled});
        readings += PrepareAndLookUp(stack, sentences);
    }
    benchmark::DoNotOptimize(readings);
    Report(state, sentences);
}
BENCHMARK(BM_PrepareAndLookUpRunningTextFreshStack)->Unit(benchmark::kMillisecond);

}  // namespace
