#pragma once
// Weights files as bytes, and keys made up for the store's own tests.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/browsing/learning/weight_key.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {

struct FileRecord {
    std::string sourceText, sourceFeatures, translationKey, weight;  // UTF-8, as written
};

// The whole weights document, as the store writes it, in UTF-8.
std::string WeightsDocument(const std::vector<FileRecord>& records);
// FF FE and the UTF-16LE code units of the text (given in UTF-8).
std::string WeightsFileBytes(const std::string& document);
// The file's text after its first two bytes, in UTF-8.
std::string WeightsFileText(const std::filesystem::path& path);

// "run" as a noun with grammar codes "vt01", "X2", "ab", translations
// numbered 42 and 7.
DictionarySource RunDictionary();

struct Pair {
    FinePOS_EX finePOS;
    Paraphrase_EX paraphrase;
};
// The reading of "run" and its translation at that position; the dictionary
// must outlive them.
Pair PairOf(const Dictionary_EX& dictionary, int translation = 0);
// The feature text of "run" as the file stores it, in UTF-8.
std::string ScrambledFeatures();

WeightKey Key(const std::string& sourceText, const std::string& features = "f", const std::string& translation = "1");

}  // namespace mv::testing
