#pragma once
// Writes compiled dictionaries (format 5.0, and 4.0 for the older readers)
// from an in-memory description. The engine only reads these files; this is
// the tool side that makes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_interface.h"
#include "engine/dictionary/domain_set.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv::dictcompiler {

struct ParaphraseSource {
    std::string translation;  // code page 932
    std::int32_t key = 0;
    std::int16_t weight = 0;
    int conjugationClass = 0;  // 0-511
    int usageCondition = 0;    // 0-3
    bool domainOnly = false;
    std::optional<std::array<SemanticSlot, 3>> semanticSlots;
    std::optional<std::string> caseFrameRules;
    std::optional<DomainSet> domains;
};

// A reading by its entry's and its own position in the source.
struct FinePOSRef {
    std::size_t entry = 0;
    std::size_t finePOS = 0;
};

struct FinePOSSource {
    int posCode = 0;  // 0-32767
    int priority = 0;  // 0-7
    bool flagA = false;
    bool flagB = false;
    bool hidden = false;
    bool domainOnly = false;
    std::int16_t weight = 0;
    std::array<std::string, 3> grammarCodes;
    bool cannotBeginSentence = false;
    bool cannotEndSentence = false;
    bool cannotBeginAndEndSentence = false;  // format 5.0 only
    // An inflected form names its base form; its translations and domain tags
    // are the base form's, so it keeps none of its own.
    std::optional<FinePOSRef> baseForm;
    std::vector<DomainTag> domainTags;
    std::vector<ParaphraseSource> paraphrases;
};

struct EntrySource {
    std::string headword;  // code page 932
    std::vector<FinePOSSource> finePOSes;
};

struct DictionarySource {
    std::uint16_t number = 1;
    DomainSet domains;
    std::vector<EntrySource> entries;  // the dictionary's own order
    bool hasIdiomTable = false;
    std::array<std::vector<IdiomRecord>, kIdiomKindCount> idioms;
    std::vector<std::string> grammaticalFormWords;
};

enum class CompiledFormat { k50, k40 };

// The file's bytes. Throws std::invalid_argument for a description the format
// cannot hold (too many readings, a value out of range, a file over 32 MiB).
std::string WriteCompiledDictionary(const DictionarySource& source, CompiledFormat format = CompiledFormat::k50);

// Writes the bytes to a file; throws std::runtime_error when it cannot.
void WriteCompiledDictionaryFile(const DictionarySource& source, const std::string& path,
                                 CompiledFormat format = CompiledFormat::k50);

}  // namespace mv::dictcompiler
