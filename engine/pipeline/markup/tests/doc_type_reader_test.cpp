// The document type an SGML text declares.

#include "engine/pipeline/markup/doc_type_reader.h"

#include <gtest/gtest.h>

#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "platform/win32/codepage.h"

namespace mv::testing {
namespace {

class TextSource final : public Producer {
public:
    explicit TextSource(std::u16string text) : text_(std::move(text)) {}
    Token NextToken() override {
        if (next_ >= text_.size()) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
        ++pulled;
        const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
        tokenTextStore_->SetText(token, text_.substr(next_++, 1));
        return token;
    }
    std::size_t pulled = 0;

private:
    std::u16string text_;
    std::size_t next_ = 0;
};

std::string U8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

TEST(DocTypeReaderTest, IdentifierOfTheFirstDeclaration) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"<!DOCTYPE book PUBLIC \"-//Acme//DTD Book//EN\" \"book.dtd\"><book>x</book>", u"-//Acme//DTD Book//EN"},
        {u"<!DOCTYPE memo SYSTEM 'memo.dtd'>\n<memo></memo>", u"memo.dtd"},
        // Found in any case, extracted only as written.
        {u"<!doctype memo SYSTEM 'memo.dtd'>", u""},
        // The declaration's name is matched in any case, the keyword only
        // as written: nothing is extracted, and the search stops there.
        {u"<!DOCTYPE book public \"x\"><!DOCTYPE b PUBLIC \"y\">", u""},
        {u"<!-- <!DOCTYPE note PUBLIC \"-//N//DTD Note//EN\"> --><note/>", u"-//N//DTD Note//EN"},
        // A comment without a declaration does not stop the search.
        {u"<!-- nothing --><!DOCTYPE r PUBLIC \"r-id\">", u"r-id"},
        {u"<p>No declaration here.</p>", u""},
        {u"<!DOCTYPE a PUBLIC \"unclosed>", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        TextSource source(c.text);
        TokenIdGenerator generator;
        EXPECT_EQ(U8(c.expected), U8(ReadDocumentType(source, generator)));
        EXPECT_EQ(nullptr, source.GetTokenTextStore());
    }
}

TEST(DocTypeReaderTest, ExtractionNeedsTheExactDeclaration) {
    std::u16string id;
    EXPECT_TRUE(ExtractDocTypeIdentifier(u"<!DOCTYPE\tx.y-z\nPUBLIC\r\n'a b'>", id));
    EXPECT_EQ(u"a b", id);
    EXPECT_FALSE(ExtractDocTypeIdentifier(u"<!doctype x PUBLIC 'a'>", id));
    EXPECT_FALSE(ExtractDocTypeIdentifier(u"<!DOCTYPE x PUBLIC", id));
    EXPECT_FALSE(ExtractDocTypeIdentifier(u"<!DOCTYPE x [ ]>", id));
}

}  // namespace
}  // namespace mv::testing
