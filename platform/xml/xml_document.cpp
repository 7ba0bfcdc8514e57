/*
 * Loads XML text into an immutable tree of its own and answers queries on it. LoadXML converts the
 * UTF-16 text to UTF-8, lets libxml2 parse it, checks that nothing was refused, and copies
 * elements and text into NodeData before the libxml2 document is freed. The document and its nodes
 * share ownership of that Tree, so a node stays usable after the document is reloaded or
 * destroyed. Navigation follows the parent and index links set during the copy, while Text and Xml
 * walk the tree recursively.
 */
#include "platform/xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <mutex>
#include <utility>
#include <vector>

namespace mv::xml {

namespace detail {

// An element uses name, attributes and children; a text node uses text alone. Children are owned
// through pointers, so a node's address stays put when the vector grows, and the raw parent
// pointer stays valid as long as the tree does.
struct NodeData {
    bool element = false;
    std::u16string name;  // elements
    std::u16string text;  // text nodes
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::vector<std::unique_ptr<NodeData>> children;
    const NodeData* parent = nullptr;
    std::size_t index = 0;  // position among the parent's children
};

// Sole owner of the nodes. XmlNode holds a shared pointer to it beside its raw node pointer, which
// is what keeps the latter valid.
struct Tree {
    std::unique_ptr<NodeData> root;
};

}  // namespace detail

namespace {

using detail::NodeData;
using detail::Tree;

constexpr char16_t kReplacement = 0xFFFD;

// Expects a code point up to 10FFFF that is no surrogate; the callers replace the others first.
// U+3042 takes the three-byte branch: E0|3, 80|01, 80|02 give E3 81 82.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The remaining 20 bits are split into two halves of ten. U+1F600 leaves F600, whose
        // halves 3D and 200 give D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

std::u16string FromXmlChars(const xmlChar* text) {
    // xmlNodeListGetString can return null for an attribute with an empty value, which becomes an
    // empty string here.
    if (text == nullptr) return {};
    return FromUtf8(reinterpret_cast<const char*>(text));
}

std::u16string QualifiedName(const xmlChar* name, const xmlNs* ns) {
    std::u16string result;
    // A default namespace has no prefix, so such a name stays as it is.
    if (ns != nullptr && ns->prefix != nullptr) {
        result = FromXmlChars(ns->prefix);
        result += u':';
    }
    result += FromXmlChars(name);
    return result;
}

// Knows the four XML white space characters; a no-break or ideographic space counts as text. Empty
// text yields true and is dropped as well.
bool IsWhiteSpaceOnly(std::u16string_view text) {
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
    return true;
}

void CopyElement(const xmlNode* from, NodeData& to);

// Copies the children in document order. Since skipped nodes do not separate text, "a<!-- c -->b"
// becomes the single text node "ab".
void CopyChildren(const xmlNode* from, NodeData& to) {
    for (const xmlNode* child = from->children; child != nullptr; child = child->next) {
        auto node = std::make_unique<NodeData>();
        if (child->type == XML_ELEMENT_NODE) {
            CopyElement(child, *node);
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            node->text = FromXmlChars(child->content);
            // Tested for each libxml2 node before joining, so blank text beside a skipped comment
            // is dropped rather than appended.
            if (IsWhiteSpaceOnly(node->text)) continue;
            // Neighbouring text (a CDATA section beside plain text) is one node.
            if (!to.children.empty() && !to.children.back()->element) {
                to.children.back()->text += node->text;
                continue;
            }
        } else {
            continue;  // comments, processing instructions
        }
        node->parent = &to;
        // The index must be taken before the push, so that children[index] is the node itself;
        // NextSibling relies on this.
        node->index = to.children.size();
        to.children.push_back(std::move(node));
    }
}

// libxml2 bounds the nesting depth of what it parses, so this recursion is bounded too.
void CopyElement(const xmlNode* from, NodeData& to) {
    to.element = true;
    to.name = QualifiedName(from->name, from->ns);
    // Namespace declarations are not in this list, as libxml2 keeps them apart, so they do not
    // appear as attributes.
    for (const xmlAttr* attribute = from->properties; attribute != nullptr; attribute = attribute->next) {
        // The value may consist of several pieces, which this joins into one new string. libxml2
        // allocated it, so it has to go back through xmlFree.
        xmlChar* value = xmlNodeListGetString(from->doc, attribute->children, 1);
        to.attributes.emplace_back(QualifiedName(attribute->name, attribute->ns), FromXmlChars(value));
        xmlFree(value);
    }
    CopyChildren(from, to);
}

// An element without children is written as a start and an end tag, not in the short form. Names
// go out unchanged, while text and attribute values are escaped.
void AppendXml(std::u16string& out, const NodeData& node) {
    if (!node.element) {
        out += EscapeMarkup(node.text);
        return;
    }
    out += u'<';
    out += node.name;
    for (const auto& [name, value] : node.attributes) {
        out += u' ';
        out += name;
        out += u"=\"";
        out += EscapeMarkup(value);
        out += u'"';
    }
    out += u'>';
    for (const auto& child : node.children) AppendXml(out, *child);
    out += u"</";
    out += node.name;
    out += u'>';
}

void AppendText(std::u16string& out, const NodeData& node) {
    if (!node.element) {
        out += node.text;
        return;
    }
    for (const auto& child : node.children) AppendText(out, *child);
}

// A DOCTYPE ends the parse before anything of it is read.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    // The SAX user data is the parser context itself, as LoadXML sets no other.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    parser->_private = parser;  // marks the refusal
    xmlStopParser(parser);
}

// Owns both libxml2 objects, so each return from LoadXML and an exception during the copy release
// them. Freeing the context does not free the document, hence the two calls.
struct ParserContext {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    xmlDocPtr document = nullptr;
    ~ParserContext() {
        if (document) xmlFreeDoc(document);
        if (context) xmlFreeParserCtxt(context);
    }
};

}  // namespace

std::u16string EscapeMarkup(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Working by UTF-16 unit is enough: surrogates match none of the cases and pass through in
    // order.
    for (char16_t c : text) {
        switch (c) {
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins the pair, then skips its second half. D840 DC00 gives 10000 + (40 << 10) + 0 =
            // 20000, all in hex.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a sequence: continuation bytes, C0 and C1, which
        // could only begin overlong forms, and F5 upwards, which lie beyond 10FFFF.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                           : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length check comes first, so the loop cannot read past the end of the text.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, encoded surrogates and values beyond Unicode. E0 80 80 has valid
        // continuation bytes but decodes to 0, below the three-byte minimum of 800.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                      (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out += kReplacement;
            // Moves on by a single byte, so a valid character right after a broken sequence is
            // still found.
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

bool XmlNode::IsElement() const { return node_ != nullptr && node_->element; }

std::u16string XmlNode::NodeName() const {
    if (node_ == nullptr) return {};
    return node_->element ? node_->name : u"#text";
}

XmlNode XmlNode::FirstChild() const {
    if (node_ == nullptr || node_->children.empty()) return {};
    return XmlNode(tree_, node_->children.front().get());
}

XmlNode XmlNode::NextSibling() const {
    // The root has no parent and therefore no sibling.
    if (node_ == nullptr || node_->parent == nullptr) return {};
    const auto& siblings = node_->parent->children;
    if (node_->index + 1 >= siblings.size()) return {};
    return XmlNode(tree_, siblings[node_->index + 1].get());
}

std::u16string XmlNode::Text() const {
    std::u16string out;
    if (node_) AppendText(out, *node_);
    return out;
}

std::u16string XmlNode::Xml() const {
    std::u16string out;
    if (node_) AppendXml(out, *node_);
    return out;
}

// An absent attribute gives nullopt, which differs from a present but empty one. Text nodes have
// no attributes and also give nullopt.
std::optional<std::u16string> XmlNode::Attribute(std::u16string_view name) const {
    if (node_ == nullptr) return std::nullopt;
    for (const auto& [attributeName, value] : node_->attributes)
        if (attributeName == name) return value;
    return std::nullopt;
}

bool XmlDocument::LoadXML(std::u16string_view text) {
    // Dropping the old tree first leaves the document empty on each failure path below.
    tree_.reset();
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    const std::string utf8 = ToUtf8(text);
    // xmlCtxtReadMemory takes the size as an int, so a longer text must be refused before the
    // cast.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    ParserContext parser;
    if (parser.context == nullptr) throw std::bad_alloc();
    // The handler table belongs to this parser context, so other libxml2 users in the process are
    // not affected.
    parser.context->sax->internalSubset = &RefuseDoctype;
    parser.context->sax->externalSubset = nullptr;
    // No XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                        XML_PARSE_IGNORE_ENC;
    parser.document = xmlCtxtReadMemory(parser.context, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                        "UTF-8", options);
    // A document pointer alone does not prove success. The _private mark reports a DOCTYPE caught
    // by RefuseDoctype, and the subset checks refuse a document that still carries a DTD.
    if (parser.document == nullptr || !parser.context->wellFormed || parser.context->_private != nullptr ||
        parser.document->intSubset != nullptr || parser.document->extSubset != nullptr)
        return false;
    const xmlNode* root = xmlDocGetRootElement(parser.document);
    if (root == nullptr) return false;

    // The tree is published once it is complete, so an exception while copying leaves the document
    // empty.
    auto tree = std::make_shared<Tree>();
    tree->root = std::make_unique<NodeData>();
    CopyElement(root, *tree->root);
    tree_ = std::move(tree);
    return true;
}

XmlNode XmlDocument::DocumentElement() const {
    if (!tree_) return {};
    return XmlNode(tree_, tree_->root.get());
}

}  // namespace mv::xml
