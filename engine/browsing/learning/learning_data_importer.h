#pragma once
// Reader of the learning-weights document: every Entry child of a
// "DictionaryUserWeightsData" root with its three key texts becomes a record;
// anything else is passed over without a word.

#include <string>

#include "engine/browsing/learning/weight_key.h"
#include "engine/browsing/xml/xml_reader_helper.h"

namespace mv {

class LearningDataImporter : public XMLReaderHelper {
public:
    void HandleDocumentElement(const xml::XmlNode& element) override;
    virtual void ImportEntries(const xml::XmlNode& root);
    virtual void ImportEntry(const xml::XmlNode& entry);
    // Inserts the record, or replaces the weight of an equal key.
    virtual void AddRecord(const WeightKey& key, float weight) = 0;
};

}  // namespace mv
