// The page cache as other programs fill it and requests read it: SetPage and
// GetPage of 4 KB pages on one thread (target: 100,000 of each a second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "webproxy/builtin/page_cache.h"

namespace {

using mv::webproxy::PageCache;

void BM_PageCacheStoreAndLookUp(benchmark::State& state) {
    PageCache cache;
    const std::u16string page(2048, u'x');  // 4 KB of UTF-16
    std::u16string text, charSet, url;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::u16string name = cache.Store(page, u"utf-8", u"http://host.example/page.html");
        found += cache.Lookup(std::u16string_view(name).substr(11, 36), text, charSet, url) ? 1 : 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["found"] = static_cast<double>(found);
    state.counters["cached_pages"] = static_cast<double>(cache.Count());
}

BENCHMARK(BM_PageCacheStoreAndLookUp);

}  // namespace
