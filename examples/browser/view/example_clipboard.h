#pragma once
// The example texts the browser puts on the clipboard: the plain text, and
// the labelled texts for the translation editors (Japanese lines first,
// English lines first), all code page 932 with CR LF.

#include <string>

class QMimeData;

namespace mv::examples {

struct ExampleClipboardTexts {
    std::string plain;          // composition A
    std::string japaneseFirst;  // composition B
    std::string englishFirst;   // composition C
};

// From the example's texts as the document keeps them; an empty text is left out.
ExampleClipboardTexts ComposeExampleClipboardTexts(const std::string& japanese, const std::string& english);

// A data source offering each text that is not empty: the plain text as text,
// the labelled ones with their NUL under the editors' formats.
QMimeData* CreateExampleDataSource(const std::string& japanese, const std::string& english);

}  // namespace mv::examples
