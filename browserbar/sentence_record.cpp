/*
 * Turns the ten parallel word-entry arrays of a sentence into links and back, and checks a link's
 * spans against the lengths of its texts. Both directions pass the arrays in the same index order,
 * so each column keeps its place on the way through. Decoding also fills in the part of speech of
 * a side without words.
 */
#include "browserbar/sentence_record.h"

#include <algorithm>

#include "engine/pipeline/client/word_entry_arrays.h"

namespace mv::browserbar {

std::vector<DictSourceInfo> DecodeWordLinks(const VARIANT (&arrays)[kWordEntryArrayCount]) {
    std::vector<DictSourceInfo> links;
    UnpackDictSourceInfoFromVariants(links, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                     &arrays[6], &arrays[7], &arrays[8], &arrays[9]);
    // A side that no word names keeps the part of speech of the link before.
    std::uint32_t sourcePOS = 0;
    std::uint32_t targetPOS = 0;
    for (DictSourceInfo& link : links) {
        // The fill carries over several links: source values 3, none, none, 5 become 3, 3, 3, 5.
        if (link.SourceRanges().empty()) link.SetSourcePOS(sourcePOS);
        if (link.TargetRanges().empty()) link.SetTargetPOS(targetPOS);
        sourcePOS = link.SourcePOS();
        targetPOS = link.TargetPOS();
    }
    return links;
}

void EncodeWordLinks(const std::vector<DictSourceInfo>& links, VARIANT (&arrays)[kWordEntryArrayCount]) {
    PackDictSourceInfoToVariants(links, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                 &arrays[6], &arrays[7], &arrays[8], &arrays[9]);
}

bool LinkFits(const DictSourceInfo& link, std::size_t sourceLength, std::size_t targetLength) {
    const auto fits = [](const std::vector<TextRange>& spans, std::size_t length) {
        return std::all_of(spans.begin(), spans.end(), [&](const TextRange& span) {
            // The start must lie before the end of the text, so for length 5 a span at 3 of length
            // 2 fits and an empty span at 5 does not. The sum is taken in size_t; a side without
            // spans fits.
            return span.start < length && static_cast<std::size_t>(span.start) + span.length <= length;
        });
    };
    return fits(link.SourceRanges(), sourceLength) && fits(link.TargetRanges(), targetLength);
}

}  // namespace mv::browserbar
