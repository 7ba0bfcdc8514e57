/*
 * Parses a text, hands its root to the derived reader, and compares node names without their
 * prefix.
 */
#include "engine/browsing/xml/xml_reader_helper.h"

namespace mv {

bool XMLReaderHelper::LoadFromText(std::u16string_view text) {
    xml::XmlDocument document;
    if (!document.LoadXML(text)) return false;
    // The document is local and is destroyed when this function returns, so the reader does its
    // walk inside this call.
    HandleDocumentElement(document.DocumentElement());
    return true;
}

bool XMLReaderHelper::NameEquals(std::u16string_view nodeName, std::u16string_view expected, const void*) const {
    return LocalNameEquals(nodeName, expected);
}

bool XMLReaderHelper::LocalNameEquals(std::u16string_view nodeName, std::u16string_view expected) const {
    const std::size_t colon = nodeName.find(u':');
    if (colon != std::u16string_view::npos) nodeName.remove_prefix(colon + 1);
    return nodeName == expected;
}

}  // namespace mv
