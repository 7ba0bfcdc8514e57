#pragma once
// The main window's source text kept in two forms: the pane form, with LF
// line ends as the panes show it, and the engine form with CR LF, which is
// what the engine reads. An empty cache means the pane must be read again.
// While sentences come back the engine form is handed out in pieces from a
// read offset.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv::quick {

// CR LF and a lone CR become LF.
std::u16string PaneForm(std::u16string_view text);
// Every LF becomes CR LF.
std::u16string EngineForm(std::u16string_view paneText);

class SourceTextCache {
public:
    bool Empty() const { return paneText_.empty(); }
    // Keeps the text in pane form and its engine form.
    void Set(std::u16string_view text);
    void Clear();

    const std::u16string& PaneText() const { return paneText_; }
    const std::u16string& EngineText() const { return engineText_; }

    // At most count characters of the engine form from the read offset, which
    // moves on by what was returned.
    std::u16string ReadChunk(std::size_t count);
    void ResetReadOffset() { readOffset_ = 0; }
    std::size_t ReadOffset() const { return readOffset_; }

private:
    std::u16string paneText_;
    std::u16string engineText_;
    std::size_t readOffset_ = 0;
};

}  // namespace mv::quick
