// 100 selected mails of 10 KB each translated into copies with a window that
// answers at once: the add-in's own share of a list translation. Target: at
// least 5 mails a second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "officeaddins/mail/item_translation.h"

namespace {

using namespace mv::officeaddins::mail;

class InstantWindow : public TransWindow {
public:
    bool CreateTransWindow(int) override { return true; }
    bool ShowTransWindow(std::string_view, long) override { return true; }
    void SetTransOutputMode(int) override {}
    long TranslateByTransWindow(std::string_view text, std::string& translated) override {
        translated.assign(text);
        return 1;
    }
    void StopTransWindow() override {}
    void ReleaseTransWindow() override {}
};

std::vector<SelectedMessage> Selection() {
    std::string body;
    while (body.size() < 10 * 1024) body += "The quick brown fox jumps over the lazy dog near the river bank.\r\n";
    std::vector<SelectedMessage> selection;
    for (int i = 0; i < 100; ++i) {
        const std::string subject = "Mail " + std::to_string(i);
        selection.push_back({std::to_string(i), subject,
                             "From: a@example.com\r\nSubject: " + subject + "\r\nMessage-ID: <" + std::to_string(i) +
                                 "@example.com>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body,
                             false});
    }
    return selection;
}

void BM_HundredMailsIntoCopies(benchmark::State& state) {
    const auto selection = Selection();
    const Direction direction{0, "英和翻訳", "[J]"};
    InstantWindow window;
    for (auto _ : state) {
        const auto actions = TranslateSelectedMessages(direction, selection, true, window);
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(selection.size()));
}
BENCHMARK(BM_HundredMailsIntoCopies)->Unit(benchmark::kMillisecond);

}  // namespace
