// The redraw of the bar's table: 2,000 rows with 20 word links each, built
// from the records and handed to the page in one piece.
#include <benchmark/benchmark.h>

#include "browserbar/translation_session.h"
#include "interfaces/browserbar_dispatch.h"
#include "platform/com/apartment.h"

using namespace mv;
using namespace mv::browserbar;

namespace {

// Times TranslationSession::Redisplay alone: the session's records are filled by hand, so no
// engine or helper runs, and each iteration redraws the same rows. QuietBar takes the finished
// HTML through put_DisplayHTML and leaves its length in shown for the counter. Session and bar
// live in an inner block, because their COM references must be gone before CoUninitialize.
constexpr int kRows = 2000;

// A page that keeps only the length of what it is shown.
class QuietBar final : public atl::DispatchObject<atl::DispatchImpl<IPiloTranslationBar>> {
public:
    std::size_t shown = 0;
    HRESULT get_DisplayHTML(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DisplayHTML(BSTR text) override {
        shown = SysStringLen(text);
        return S_OK;
    }
    HRESULT get_SideBySide(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SideBySide(LONG) override { return E_NOTIMPL; }
    HRESULT put_EnabledViewType(LONG) override { return S_OK; }
    HRESULT put_VisibleStop(LONG) override { return S_OK; }
    HRESULT ScriptStopTranslate() override { return S_OK; }
    HRESULT ReTranslate(IDispatch*) override { return S_OK; }
    HRESULT OnClickContents(IDispatch*) override { return S_OK; }
};

void RedisplayOf2000Rows(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComPtr<QuietBar> bar = MakeComObject<QuietBar>();
        ComPtr<TranslationSession> session = MakeComObject<TranslationSession>(bar.Get());
        session->Prepare(u"English to Japanese", u"", u"Serif", u"Serif", 10, 10, kSideBySide,
                         TranslationSession::kWholeText);
        std::u16string source, target;
        std::vector<DictSourceInfo> links;
        // Each link pairs a start and length in source with a start and length in target. For i =
        // 2 they are {10, 4} and {6, 2}: the third "word" without its space and the third 単語
        // without its comma.
        for (std::uint32_t i = 0; i < 20; ++i) {
            source += u"word ";
            target += u"単語、";
            links.emplace_back(std::vector<TextRange>{{i * 5, 4}}, std::vector<TextRange>{{i * 3, 2}},
                               SharedWordEntryInfo{i, 1, 1, 1});
        }
        for (int row = 0; row < kRows; ++row) session->Records().push_back({source, target, links});
        for (auto _ : state) session->Redisplay(kSideBySide);
        // shown holds the length from the last put_DisplayHTML, so the counter is the size of one
        // redraw in UTF-16 units, not a sum over the iterations.
        state.counters["characters"] = static_cast<double>(bar->shown);
        session->Detach();
    }
    CoUninitialize();
}
BENCHMARK(RedisplayOf2000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
