#pragma once
// One open learning-weights file: the records of all learning interfaces that
// name it, read once when it opens and written back once when its last
// holder lets go. While it is open no other opener, in this process or
// another, can open the file.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "engine/browsing/learning/learning_data_exporter.h"
#include "engine/browsing/learning/learning_data_importer.h"

namespace mv {

class StatsFileRegistry;

class StatsFile : public LearningDataExporter, public LearningDataImporter {
public:
    // Opens the file (created empty when missing) with sharing denied and
    // reads its records; a file that cannot be read, in part or at all,
    // leaves the records read so far. Opening failures throw the
    // FileException family.
    explicit StatsFile(const std::string& path);
    // Closes the file without writing it.
    ~StatsFile() override;
    StatsFile(const StatsFile&) = delete;
    StatsFile& operator=(const StatsFile&) = delete;

    std::string FileName() const { return fileName_; }
    // Where the file really lies (CanonicalWeightsPath once it exists).
    const std::string& CanonicalPath() const { return canonicalPath_; }

    bool GetWeight(const WeightKey& key, float& weight);
    void SetWeight(const WeightKey& key, float weight);
    void ResetWeight(const WeightKey& key);
    void ResetAllWeights();
    std::size_t RecordCount();

    // Writes the document to a new file beside the old one, synced, and
    // renames it over the old one; a failure (thrown as the FileException
    // family) leaves the old file as it was. Closes the file either way.
    void WriteBack();

    void AddRecord(const WeightKey& key, float weight) override;
    void WriteEntries(std::u16string& document) override;

private:
    friend class StatsFileRegistry;

    struct Record {
        WeightKey key;
        float weight;
    };

    void ReadRecords();
    void CloseStream() noexcept;

    std::mutex lock_;
    const std::string fileName_;
    std::string canonicalPath_;
    std::FILE* stream_ = nullptr;
    // By joined key, code unit by code unit.
    std::map<std::u16string, Record> records_;
    // Learning interfaces attached; changed only under the registry's lock.
    int holders_ = 0;
};

}  // namespace mv
