// Any bytes as a weights file's text after its byte-order mark: read as the
// store reads it, the records kept, written back as the store writes them and
// read once more. Nothing may crash or leak; a text the parser refuses just
// gives no records.

#include <cstdint>
#include <map>
#include <string>

#include "engine/browsing/learning/learning_data_exporter.h"
#include "engine/browsing/learning/learning_data_importer.h"

namespace {

class Records : public mv::LearningDataExporter, public mv::LearningDataImporter {
public:
    void AddRecord(const mv::WeightKey& key, float weight) override {
        auto [at, inserted] = records.try_emplace(mv::JoinedWeightKey(key), key, weight);
        if (!inserted) at->second.second = weight;
    }
    void WriteEntries(std::u16string& document) override {
        for (const auto& [joined, record] : records) document += WriteEntry(record.first, record.second);
    }
    std::map<std::u16string, std::pair<mv::WeightKey, float>> records;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    Records first;
    first.LoadFromText(text);
    Records second;
    second.LoadFromText(first.WriteDocument());
    return 0;
}
