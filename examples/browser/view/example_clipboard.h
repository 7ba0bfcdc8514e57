#pragma once
// The example texts the browser puts on the clipboard: the plain text, and
// the labelled texts for the translation editors (Japanese lines first,
// English lines first), all code page 932 with CR LF; and the reference to
// a tree item that a drag carries.

#include <array>
#include <cstdint>
#include <string>

class QMimeData;

namespace mv::examples {

struct ExampleClipboardTexts {
    std::string plain;          // composition A
    std::string japaneseFirst;  // composition B
    std::string englishFirst;   // composition C
};

// From the example's texts as the document keeps them; an empty text is left
// out. Kind 0 puts both texts in the plain text, 1 the Japanese, 2 the English.
ExampleClipboardTexts ComposeExampleClipboardTexts(const std::string& japanese, const std::string& english,
                                                   int kind = 0);

// The dragged tree item: the database's index and the item's handle.
struct TreeReference {
    std::int32_t database = 0;
    std::uint32_t item = 0;
};

// Nine bytes: the index, the handle, one byte without meaning.
inline constexpr std::size_t kTreeReferenceSize = 9;
// What only this running browser puts after the nine bytes of its drags.
const std::array<std::uint8_t, 16>& BrowserDragToken();

// A data source offering each text that is not empty: the plain text as text,
// the labelled ones with their NUL under the editors' formats; with a tree
// reference also the tree format (its nine bytes, and the running browser's
// token when `signedForDrag`).
QMimeData* CreateExampleDataSource(const std::string& japanese, const std::string& english, int kind = 0,
                                   const TreeReference* tree = nullptr, bool signedForDrag = false);

// The tree reference of a drag of this running browser; false for data
// without the tree format, of another length or without this browser's token.
bool ReadTreeReference(const QMimeData* data, TreeReference& reference);

}  // namespace mv::examples
