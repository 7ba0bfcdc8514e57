// Look-up result entries made and read: one result object per hit, three
// properties read, released. Target: at least 100,000 entries per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "data/dictcompiler/compiled_dictionary_writer.h"
#include "engine/analysis/pos_names.h"
#include "engine/browsing/ud_dictionary_browsing_single_entry.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/userdict/semantic_labels.h"
#include "platform/com/bstr.h"

namespace mv {
namespace {

// Times the making, reading and releasing of a look-up result object. The set-up compiles a
// one-word dictionary to a temporary file, opens it and walks down to the single reading and
// paraphrase of "look"; these stay fixed, so the loop pays for no look-up. Each iteration hands
// them to MakeLookupResultEntry and reads three properties of the first object it returns.
void ResultEntriesMadeAndRead(benchmark::State& state) {
    dictcompiler::DictionarySource source;
    dictcompiler::FinePOSSource verb;
    verb.posCode = POSCodeOfName("VT07e");
    verb.grammarCodes = {"", "up", ""};
    dictcompiler::ParaphraseSource translation;
    translation.translation = "mitukeru";
    SemanticSlot slot;
    slot.atoms[0] = kSemanticLabels[0].code;
    translation.semanticSlots = std::array<SemanticSlot, 3>{slot, SemanticSlot{}, SemanticSlot{}};
    verb.paraphrases.push_back(translation);
    source.entries.push_back({"look", {verb}});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mv-browsing-bench-" + std::to_string(getpid()) + ".sdej")).string();
    dictcompiler::WriteCompiledDictionaryFile(source, path, dictcompiler::CompiledFormat::k50);
    const Dictionary_EX dictionary = OpenCompiledDictionaryFile(path);
    std::filesystem::remove(path);  // the open dictionary keeps its pages
    // Current() is taken without a check, which holds because the source above has one entry with
    // one reading and one paraphrase. A change there must keep at least one of each.
    const FinePOS_EX reading = dictionary.Lookup("look").Current().FinePOSes().Current();
    const Paraphrase_EX paraphrase = reading.Paraphrases().Current();
    const LookupResultContext context;
    Bstr slotName{std::u16string_view(u"1")};

    for (auto _ : state) {
        std::vector<ComPtr<IDispatch>> results = MakeLookupResultEntry(context, dictionary, reading, paraphrase);
        ComPtr<IDictionaryLookupResultEntry> entry;
        results.front()->QueryInterface(IidOf<IDictionaryLookupResultEntry>(), entry.ReleaseAndGetVoidAddressOf());
        // Declared inside the loop, so the strings, the variant and the result object are freed in
        // each iteration and their release is part of the measured time.
        Bstr pos;
        Bstr subPOS;
        Variant atoms;
        entry->get_SourcePartOfSpeech(pos.ReleaseAndGetAddressOf());
        entry->get_SourceSubPartOfSpeech(subPOS.ReleaseAndGetAddressOf());
        entry->get_SemanticSlot(slotName.Get(), &atoms);
        benchmark::DoNotOptimize(pos.Get());
        benchmark::DoNotOptimize(subPOS.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ResultEntriesMadeAndRead);

}  // namespace
}  // namespace mv
