#pragma once
// Base of the engine's XML readers: parses a text with the platform's XML
// document and hands the document element to the reader, which walks the
// tree itself.

#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace mv {

class XMLReaderHelper {
public:
    virtual ~XMLReaderHelper() = default;

    // Parses the text and calls HandleDocumentElement with its root element.
    // False, calling nothing, when the parser refuses the text; what that
    // means is the reader's decision.
    virtual bool LoadFromText(std::u16string_view text);
    virtual void HandleDocumentElement(const xml::XmlNode& element) = 0;
    // The third argument is not used.
    virtual bool NameEquals(std::u16string_view nodeName, std::u16string_view expected, const void* unused) const;
    // True when the name without everything up to its first ":" equals the
    // expected name exactly; a name without ":" is compared whole.
    virtual bool LocalNameEquals(std::u16string_view nodeName, std::u16string_view expected) const;
};

}  // namespace mv
