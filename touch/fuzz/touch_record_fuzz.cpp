// Arbitrary bytes as a touch record: parsing, the pointer's offset and the
// extraction with ends taken from the input itself must neither crash nor
// read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "touch/sentence_extraction.h"
#include "touch/touch_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mv::touch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TouchRecord record = ParseTouchRecord(bytes);
    const std::size_t offset = CharIndexToByteOffset(record.context, PositionValue(record.position));
    // Ends from the key bytes, so that they fall anywhere, past the text too.
    const SentenceEndsFinder finder = [&](int engine, const std::string& text) {
        std::vector<unsigned> ends;
        const std::string& key = engine == 0 ? record.key1 : record.key2;
        for (const unsigned char byte : key) ends.push_back(byte % (text.size() + 8));
        return ends;
    };
    std::string sentence;
    ExtractSentence(record.context, offset, finder, sentence);
    (void)JoinJapaneseLines(record.context, false);
    (void)NormalizeText(sentence);
    (void)ReflowSentence(record.key2);
    return 0;
}
