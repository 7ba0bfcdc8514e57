/*
 * Builds the expected text and bytes of weights files, reads real ones back for comparison, and
 * supplies the small dictionary whose entry the learning tests look up. Expected documents are
 * composed by hand instead of through the store, so a change in its output format shows up as a
 * failing test.
 */
#include "engine/browsing/learning/tests/learning_test_support.h"

#include "engine/analysis/pos_names.h"
#include "platform/xml/xml_document.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {

// Field texts are inserted as they are, so callers must pass them already escaped, for example
// "a&lt;b".
std::string WeightsDocument(const std::vector<FileRecord>& records) {
    std::string text = "<?xml version=\"1.0\"?>\r\n<DictionaryUserWeightsData version=\"1.0\">\r\n";
    for (const FileRecord& r : records) {
        text += "\t<Entry>\r\n";
        text += "\t\t<SourceText>" + r.sourceText + "</SourceText>\r\n";
        text += "\t\t<SourceFeatures>" + r.sourceFeatures + "</SourceFeatures>\r\n";
        text += "\t\t<TranslationKey>" + r.translationKey + "</TranslationKey>\r\n";
        text += "\t\t<LearningWeight>" + r.weight + "</LearningWeight>\r\n";
        text += "\t</Entry>\r\n";
    }
    return text + "</DictionaryUserWeightsData>\r\n";
}

std::string WeightsFileBytes(const std::string& document) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : xml::FromUtf8(document)) {
        // Low byte first: '<' (U+003C) becomes 3C 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string WeightsFileText(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path);
    std::u16string text;
    // Starts past the two mark bytes and ignores an odd last byte. The casts to unsigned char keep
    // bytes of 80 and above from being sign-extended into the high half.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return xml::ToUtf8(text);
}

DictionarySource RunDictionary() {
    FinePOSSource fp;
    fp.posCode = POSCodeOfName("N");
    fp.grammarCodes = {"vt01", "X2", "ab"};
    ParaphraseSource first;
    first.translation.push_back('x');
    first.key = 42;
    // The translations differ only in their number, so only that part of the key tells their
    // weights apart.
    ParaphraseSource second = first;
    second.key = 7;
    fp.paraphrases = {first, second};
    DictionarySource source;
    source.entries = {{"run", {fp}}};
    return source;
}

// Position 0 is the translation numbered 42 and position 1 the one numbered 7; the position is not
// checked against the end.
Pair PairOf(const Dictionary_EX& dictionary, int translation) {
    const Entry_EX entry = dictionary.Lookup("run").Current();
    const FinePOS_EX finePOS = entry.FinePOSes().Current();
    ForwardIterator<Paraphrase_EX> paraphrases = finePOS.Paraphrases();
    for (int i = 0; i < translation; ++i) paraphrases.Next();
    return {finePOS, paraphrases.Current()};
}

std::string ScrambledFeatures() { return xml::ToUtf8(ScrambleFeatureText(u"N/vt01")); }

WeightKey Key(const std::string& sourceText, const std::string& features, const std::string& translation) {
    return {xml::FromUtf8(sourceText), xml::FromUtf8(features), xml::FromUtf8(translation)};
}

}  // namespace mv::testing
