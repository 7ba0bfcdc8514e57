/*
 * Turns source descriptions into opened dictionaries by writing a real file and reading it back
 * through the opener, so tests cover both sides of the format. Small helpers build entries and
 * gather results.
 */
#include "engine/dictionary/tests/dictionary_fixture.h"

#include <filesystem>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/open_compiled_dictionary.h"

namespace mv::testing {

Dictionary_EX OpenWritten(const TempDir& dir, const DictionarySource& source, CompiledFormat format,
                          const std::string& name) {
    std::string path = (dir / name).string();
    dictcompiler::WriteCompiledDictionaryFile(source, path, format);
    return OpenCompiledDictionaryFile(path);
}

EntrySource SimpleEntry(const std::string& headword, const char* pos, const std::string& translation) {
    FinePOSSource fp;
    fp.posCode = POSCodeOfName(pos);
    ParaphraseSource pp;
    pp.translation = translation;
    fp.paraphrases.push_back(pp);
    return EntrySource{headword, {fp}};
}

// Takes the iterator by value, so the caller's own copy keeps its position.
std::vector<std::string> Headwords(ForwardIterator<Entry_EX> it) {
    std::vector<std::string> words;
    for (; !it.AtEnd(); it.Next()) words.push_back(it.Current().KeyText());
    return words;
}

// The listing holds a descriptor of its own and counts it, so compare two results instead of
// relying on one number.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

}  // namespace mv::testing
