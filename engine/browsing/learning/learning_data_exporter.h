#pragma once
// Writer of the learning-weights document "DictionaryUserWeightsData": the
// declaration, the root with version "1.0", one Entry per record (key texts
// and weight at one TAB more), CR LF after every line.

#include <string>

#include "engine/browsing/learning/weight_key.h"
#include "engine/browsing/xml/xml_creator_helper.h"

namespace mv {

inline constexpr char16_t kWeightsRootElement[] = u"DictionaryUserWeightsData";

class LearningDataExporter : public XMLCreatorHelper {
public:
    virtual std::u16string WriteDocument();
    // Appends every record to the document with WriteEntry.
    virtual void WriteEntries(std::u16string& document) = 0;
    virtual std::u16string WriteEntry(const WeightKey& key, float weight);
    virtual std::u16string WriteEntryBody(const WeightKey& key, float weight, unsigned level);
    virtual std::u16string WriteWeight(float weight, unsigned level);
};

}  // namespace mv
