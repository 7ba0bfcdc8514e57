#pragma once
// Weights files as bytes, and keys made up for the store's own tests.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/browsing/learning/weight_key.h"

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

WeightKey Key(const std::string& sourceText, const std::string& features = "f", const std::string& translation = "1");

}  // namespace mv::testing
