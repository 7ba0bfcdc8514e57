#pragma once
// The document type an SGML text declares: its markup is read through the
// SGML tokenizer until the first document type declaration (also one inside
// a comment), whose public identifier, or else system literal, is the
// answer. No scheme is loaded: only the tag table's markup parsing is used.

#include <string>

#include "engine/pipeline/consumer.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"

namespace mv {

class Producer;
class TokenIdGenerator;
class TokenTextStore;

// The identifier of a "<!DOCTYPE name PUBLIC|SYSTEM ..." in the text: the
// first quoted literal after the keyword; nothing when there is none.
bool ExtractDocTypeIdentifier(std::u16string_view markup, std::u16string& identifier);

class SGMLDocTypeConsumer : public Consumer {
public:
    SGMLDocTypeConsumer(Producer* source, SGMLMarkupTags* tags, TokenTextStore* store);

    // Reads up to the first declaration or the end of the input; empty
    // when there is no declaration.
    std::u16string ReadDocType();
    bool Found() const { return found_; }

private:
    SGMLMarkupTags* tags_;
    TokenTextStore* store_;
    bool found_ = false;
};

// The source gets the reader's generator and store for the read, and its
// own back afterwards.
std::u16string ReadDocumentType(Producer& source, TokenIdGenerator& generator);

}  // namespace mv
