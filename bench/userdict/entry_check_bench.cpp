// Entry checks per second; the editor and the file check every entry they
// store or hand out (target: 50,000 a second on one core).

#include <benchmark/benchmark.h>

#include "engine/userdict/ud_entry.h"

namespace {

mv::UDEntryInOSS_EX SampleVerb() {
    mv::UDEntryInOSS_EX entry;
    entry.SetGrossPOS(4);
    entry.SetVerbSubtype(2);
    entry.SetSourceInflection(0, u"look for");
    entry.SetSourceInflection(1, u"looked for");
    entry.SetSourceInflection(3, u"looks for");
    entry.SetSemanticSlot(0, u"animate");
    entry.SetSemanticSlot(1, u"place human");
    entry.SetTranslation(u"\u3055\u304c\u3059");
    entry.SetPostposition(0, u"\u3092");
    entry.SetPostposition(1, u"\u306b");
    return entry;
}

void BM_EntryCheck(benchmark::State& state) {
    mv::UDEntryInOSS_EX entry = SampleVerb();
    for (auto _ : state) {
        entry.SetAlwaysUse(0);  // clears the validated flag: the check runs in full
        benchmark::DoNotOptimize(entry.Check(nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntryCheck);

}  // namespace

