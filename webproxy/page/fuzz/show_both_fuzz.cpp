// Two texts, split at the first NUL byte, as the page and the engine's
// translated HTML through the interlinear merge: no crash, no hang, and every
// text character of the translation comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/token_type_ids.h"
#include "interfaces/webserver_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_object.h"
#include "webproxy/page/proxy_show_both_formatter.h"

namespace {

using namespace mv;
using namespace mv::page;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Hands out its text in one piece, then null.
class OnePiece final : public atl::DispatchObject<atl::DispatchImpl<IProxyTranslationSource>> {
public:
    explicit OnePiece(std::u16string text) : text_(std::move(text)) {}
    // The first call gives the whole text as a new BSTR and later calls give null; an empty text
    // gives null at once. The length is passed explicitly, so NUL characters inside the
    // translation are kept.
    HRESULT GetMoreSrcText(BSTR* out) override {
        *out = given_ || text_.empty() ? nullptr : SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
        given_ = true;
        return S_OK;
    }
    HRESULT NoMore() override { return S_OK; }

private:
    std::u16string text_;
    bool given_ = false;
};

// Each byte becomes one character from 0 to 255 with no decoding, so byte 0xE9 becomes U+00E9.
std::u16string Widen(const std::uint8_t* data, std::size_t size) { return std::u16string(data, data + size); }

// Returns a table that is loaded on first use and then shared by all later calls and runs. It
// keeps whichever text store was set last, so a caller sets its own store before it reads tokens.
SGMLMarkupTags& Tags(bool japanese) {
    static SGMLMarkupTags* tags[2] = {nullptr, nullptr};
    if (!tags[japanese]) {
        tags[japanese] = new SGMLMarkupTags;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, *tags[japanese], japanese ? "builtin://HTMLMarkupJ" : "builtin://HTMLMarkup", nullptr,
                         nullptr);
    }
    return *tags[japanese];
}

// The text characters of the translation, counted, as its tokenizer makes them.
std::map<char16_t, std::size_t> TextCharacters(const std::u16string& translation) {
    TokenIdGenerator generator;
    TokenTextStore store;
    SGMLMarkupTags& tags = Tags(false);
    tags.SetTextStore(&store);
    ComPtr<OnePiece> piece = MakeComObject<OnePiece>(translation);
    ProxySourceProducer producer;
    producer.SetTokenIdGenerator(&generator);
    producer.SetTokenTextStore(&store);
    producer.SetSource(piece.Get());
    SGMLTokenizer tokenizer(&producer, &tags, &generator, &store);
    std::map<char16_t, std::size_t> counts;
    // The bound turns a tokenizer that never ends into a failed check. An empty translation still
    // gets 17 calls.
    for (std::size_t k = 0; k <= 4 * translation.size() + 16; ++k) {
        const Token token = tokenizer.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) return counts;
        // Only text outside markup is counted, since the merge is not held to keeping the tags.
        if (tags.IsMarkupToken(token) || !IsTextTokenType(TokenTypeOf(token))) continue;
        for (char16_t c : store.TextOf(token)) ++counts[c];
    }
    Check(false);  // the tokenizer did not end
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The low bit of the first byte picks the page language, and the rest is split at the first
    // NUL. Bytes 01 41 00 42 give Japanese, page "A" and translation "B".
    const bool japanese = data[0] & 1;
    ++data;
    --size;
    std::size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    const std::u16string page = Widen(data, split);
    // Without a NUL the whole input is the page and the translation is empty. Later NULs stay in
    // the translation.
    const std::u16string translation = split < size ? Widen(data + split + 1, size - split - 1) : std::u16string();
    const std::map<char16_t, std::size_t> expected = TextCharacters(translation);

    TokenIdGenerator generator;
    generator.SetRecycling(true);
    TokenTextStore store;
    SGMLMarkupTags& tags = Tags(false);
    // TextCharacters left the shared table pointing at its own store, which is gone by now, so it
    // must be set again before the first token is read.
    tags.SetTextStore(&store);
    ComPtr<OnePiece> translated = MakeComObject<OnePiece>(translation);
    ProxySourceProducer translatedText;
    translatedText.SetTokenIdGenerator(&generator);
    translatedText.SetTokenTextStore(&store);
    translatedText.SetSource(translated.Get());
    SGMLTokenizer tokenizer(&translatedText, &tags, &generator, &store);
    tokenizer.SetDropConsumedTokens(true);

    ComPtr<OnePiece> original = MakeComObject<OnePiece>(page);
    ProxyShowBothFormatter formatter;
    formatter.SetSource(&tokenizer);
    formatter.SetTokenIdGenerator(&generator);
    formatter.SetTokenTextStore(&store);
    // The page goes in through the formatter's own source producer, while the translation arrives
    // through the tokenizer set as its source. Both sides use the same generator and store.
    formatter.SourceProducer().SetSource(original.Get());
    formatter.SetLanguage(japanese ? u"Japanese" : u"English");
    std::map<char16_t, std::size_t> written;
    // Allows 8 tokens per input character plus 64, so a page and a translation of one character
    // each may take up to 80 calls.
    const std::size_t bound = 8 * (page.size() + translation.size()) + 64;
    bool ended = false;
    for (std::size_t k = 0; k < bound && !ended; ++k) {
        const Token token = formatter.NextToken();
        ended = TokenTypeOf(token) == tokentype::EndOfFile;
        // The text has to be read before ReleaseToken gives the token back, because the generator
        // recycles tokens.
        for (char16_t c : store.TextOf(token)) ++written[c];
        ReleaseToken(token, generator, store);
    }
    Check(ended);
    // Only a lower bound can hold, as the page's own text and the markup are counted in written
    // too: page "a" with translation "aa" may well write three. A character that never came out
    // counts as 0 and fails.
    for (const auto& [c, count] : expected) Check(written[c] >= count);
    return 0;
}
