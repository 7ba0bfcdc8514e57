/*
 * Walks a parsed weights document from the root through its Entry children and passes each
 * complete record to AddRecord, which a derived class supplies.
 */
#include "engine/browsing/learning/learning_data_importer.h"

#include "engine/browsing/learning/learning_data_exporter.h"
#include "engine/browsing/xml/c_number_text.h"

namespace mv {

void LearningDataImporter::HandleDocumentElement(const xml::XmlNode& element) {
    if (element.NodeName() == kWeightsRootElement) ImportEntries(element);
}

void LearningDataImporter::ImportEntries(const xml::XmlNode& root) {
    for (xml::XmlNode child = root.FirstChild(); child; child = child.NextSibling())
        if (child.NodeName() == u"Entry") ImportEntry(child);
}

void LearningDataImporter::ImportEntry(const xml::XmlNode& entry) {
    // Key and weight start afresh for each Entry, so nothing carries over from the one before. An
    // Entry without a LearningWeight child is recorded with weight 0.
    WeightKey key;
    float weight = 0.0f;
    for (xml::XmlNode child = entry.FirstChild(); child; child = child.NextSibling()) {
        const std::u16string name = child.NodeName();
        if (name == u"SourceText") {
            // Children may come in any order, and a repeated one replaces the earlier text.
            key.sourceText = child.Text();
        } else if (name == u"SourceFeatures") {
            key.sourceFeatures = child.Text();
        } else if (name == u"TranslationKey") {
            key.translationKey = child.Text();
        } else if (name == u"LearningWeight") {
            ScanFloat(child.Text(), weight);
        }
    }
    // A record missing any key text is dropped.
    if (!key.sourceText.empty() && !key.sourceFeatures.empty() && !key.translationKey.empty()) AddRecord(key, weight);
}

}  // namespace mv
