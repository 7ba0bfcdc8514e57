/*
 * Converts text between LF and CR LF line ends and serves the CR LF form in pieces.
 */
#include "quick/window/source_text.h"

#include <algorithm>

#include "engine/pipeline/client/text_offset_adjuster.h"

namespace mv::quick {

std::u16string PaneForm(std::u16string_view text) {
    TextOffsetAdjuster none;
    return ConvertLineBreaksToLF(text, none);
}

std::u16string EngineForm(std::u16string_view paneText) {
    TextOffsetAdjuster none;
    return ConvertLineBreaksToCRLF(paneText, none);
}

void SourceTextCache::Set(std::u16string_view text) {
    paneText_ = PaneForm(text);
    // Built from the pane form, so mixed line ends come out uniform and an existing CR LF does not
    // gain a second CR.
    engineText_ = EngineForm(paneText_);
}

void SourceTextCache::Clear() {
    paneText_.clear();
    engineText_.clear();
}

std::u16string SourceTextCache::ReadChunk(std::size_t count) {
    // Set and Clear leave the offset alone, so it can lie past a shorter text; clamping keeps
    // substr from throwing and gives an empty chunk.
    const std::size_t start = std::min(readOffset_, engineText_.size());
    std::u16string chunk = engineText_.substr(start, count);
    readOffset_ = start + chunk.size();
    return chunk;
}

}  // namespace mv::quick
