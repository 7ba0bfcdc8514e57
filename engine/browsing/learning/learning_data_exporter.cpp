/*
 * Builds the weights document as one string: WriteDocument writes the frame and calls
 * WriteEntries, which a derived class implements by calling WriteEntry for each of its records.
 */
#include "engine/browsing/learning/learning_data_exporter.h"

#include "engine/browsing/xml/c_number_text.h"

namespace mv {

std::u16string LearningDataExporter::WriteDocument() {
    std::u16string document = u"<?xml version=\"1.0\"?>";
    document += kXmlLineEnd;
    document += StartTagWithAttribute(kWeightsRootElement, u"version", u"1.0") + kXmlLineEnd;
    // Runs between the root's start and end tags, so an implementation must append whole Entry
    // elements only.
    WriteEntries(document);
    document += Tag(kXmlEndTagMark + std::u16string(kWeightsRootElement)) + kXmlLineEnd;
    return document;
}

std::u16string LearningDataExporter::WriteEntry(const WeightKey& key, float weight) {
    return Indent(1) + Tag(u"Entry") + kXmlLineEnd + WriteEntryBody(key, weight, 2) + Indent(1) + Tag(u"/Entry") +
           kXmlLineEnd;
}

// The level is the depth of the fields, not of the Entry tag: WriteEntry passes 2 for its own
// indent of 1.
std::u16string LearningDataExporter::WriteEntryBody(const WeightKey& key, float weight, unsigned level) {
    return Indent(level) + TextElement(u"SourceText", key.sourceText) + kXmlLineEnd + Indent(level) +
           TextElement(u"SourceFeatures", key.sourceFeatures) + kXmlLineEnd + Indent(level) +
           TextElement(u"TranslationKey", key.translationKey) + kXmlLineEnd + WriteWeight(weight, level);
}

std::u16string LearningDataExporter::WriteWeight(float weight, unsigned level) {
    return Indent(level) + TextElement(u"LearningWeight", FormatFixedSix(weight)) + kXmlLineEnd;
}

}  // namespace mv
