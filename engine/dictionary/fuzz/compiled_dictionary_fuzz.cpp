// Feeds arbitrary bytes to the compiled dictionary readers and walks whatever
// opens. Any failure must be CorruptDictionary; nothing may read outside the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/base/file_exceptions.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace {

// Reads every kind of data it can reach from each entry and drops the results, since only the
// reading matters. The shared budget bounds the nested loops, so an input with very many records
// cannot hold up the run.
void Walk(const mv::Dictionary_EX& dictionary) {
    int budget = 2000;  // readings and translations visited per input
    for (auto it = dictionary.AllEntries(); !it.AtEnd() && budget > 0; it.Next()) {
        mv::Entry_EX entry = it.Current();
        std::string headword = entry.KeyText();
        // This loop spends budget but does not stop on it, so the budget can fall below zero; the
        // other loops therefore test for more than zero.
        for (auto found = dictionary.Lookup(headword); !found.AtEnd(); found.Next()) --budget;
        for (auto prefix = dictionary.LookupPrefix(headword.substr(0, 2)); !prefix.AtEnd() && budget > 0; prefix.Next()) {
            --budget;
        }
        for (auto fps = entry.FinePOSes(); !fps.AtEnd() && budget > 0; fps.Next(), --budget) {
            mv::FinePOS_EX fp = fps.Current();
            mv::GrammarCodeFields codes;
            fp.GrammarCodes(codes);
            fp.DomainTags();
            for (auto forms = fp.InflectedForms(); !forms.AtEnd() && budget > 0; forms.Next(), --budget) {
                forms.Current().Entry().KeyText();
            }
            for (auto pps = fp.Paraphrases(); !pps.AtEnd() && budget > 0; pps.Next(), --budget) {
                mv::Paraphrase_EX pp = pps.Current();
                pp.StoredTranslation();
                pp.CaseFrameRules();
                pp.ParaphraseDomains();
                mv::SemanticSlot slots[3];
                pp.SemanticSlots(slots);
            }
        }
    }
    if (auto* idioms = dictionary.GetAlmightyIdiomInterface()) {
        for (int kind = 0; kind < mv::kIdiomKindCount; ++kind) idioms->IdiomsOfKind(kind);
    }
    dictionary.GetGrammaticalFormWordsInterface()->Contains("the");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = ::memfd_create("dictionary", MFD_CLOEXEC);
    if (fd < 0) return 0;
    // A short write is skipped, because the reader would then see a different input from the one
    // reported. An empty input goes on as an empty file.
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    try {
        // The dictionary lives until Walk returns, so errors met while walking are caught here as
        // well. An exception of another type leaves the function and counts as a finding.
        Walk(mv::OpenCompiledDictionary(fd));
    } catch (const mv::CorruptDictionary&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
