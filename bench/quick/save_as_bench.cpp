// Save As of a 1 MB source and its 1 MB translation, built and written to a
// file, as a web page and as a text file (target 100 ms each).

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "quick/window/translation_file.h"

namespace {

using namespace mv::quick;

TranslationPage MakePage() {
    TranslationPage page;
    while (page.source.size() < 512 * 1024) page.source += u"The old man <read> a good book & slept.\r\n";
    while (page.translation.size() < 512 * 1024) page.translation += u"老人は良い本を読んで寝た。\r\n";
    page.sourceFace = "DejaVu Sans";
    page.targetFace = "Noto Sans CJK JP";
    page.title = "TenzoQuick";
    return page;
}

std::filesystem::path OutputPath(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_SaveAsHtml(benchmark::State& state) {
    const TranslationPage page = MakePage();
    const auto path = OutputPath("mv_quick_save_as_bench.htm");
    for (auto _ : state) {
        if (!WriteWholeFile(path, TranslationHtml(page))) state.SkipWithError("cannot write");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveAsHtml)->Unit(benchmark::kMillisecond);

void BM_SaveAsUnicodeText(benchmark::State& state) {
    const TranslationPage page = MakePage();
    const auto path = OutputPath("mv_quick_save_as_bench.txt");
    for (auto _ : state) {
        if (!WriteWholeFile(path, TranslationUnicodeText(page.source, page.translation))) {
            state.SkipWithError("cannot write");
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveAsUnicodeText)->Unit(benchmark::kMillisecond);

}  // namespace
