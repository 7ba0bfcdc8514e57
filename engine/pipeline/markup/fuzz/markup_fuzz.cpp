// Random bytes read as a markup scheme and as a page: the scheme reader, the
// SGML tokenizer and the filters behind it, with the element state recorded
// as the markup chain records it, must neither crash nor run away. The page
// goes through the built-in HTML tables of both product lines, each with its
// line's element-state rules, and through the table just read from the same
// bytes, so odd schemes (raw elements, strange names) meet odd pages. Then
// the page runs through the whole HTML translation chain (element state,
// annotator, attribute translation, start of body) with a stand-in for
// analysis and generation; a base address that tries to break out of its
// tag must never appear unescaped.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_char_set_filter.h"
#include "engine/pipeline/markup/html_no_translate_filter.h"
#include "engine/pipeline/markup/html_ref_substituter.h"
#include "engine/pipeline/markup/html_sentence_ender.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/no_translate_filter.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/translator/tests/mirror_translation_services.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

namespace {

// Hands the page out in chunks cut at every NUL byte, with a token that
// carries no text at each cut.
class PageSource : public mv::Producer {
public:
    PageSource(const std::string& bytes, mv::TokenIdGenerator& generator, mv::TokenTextStore& store) {
        SetTokenIdGenerator(&generator);
        SetTokenTextStore(&store);
        std::u16string chunk;
        for (unsigned char byte : bytes) {
            if (byte == 0) {
                chunks_.push_back(chunk);
                chunk.clear();
            } else {
                chunk += static_cast<char16_t>(byte >= 0xF0 ? 0x3000 + byte : byte);
            }
        }
        chunks_.push_back(chunk);
    }

    mv::Token NextToken() override {
        if (next_ >= chunks_.size()) {
            return tokenIdGenerator_->NewToken(mv::tokentype::EndOfFile);
        }
        if (cut_) {
            cut_ = false;
            return tokenIdGenerator_->NewToken(mv::tokentype::POSNoun);
        }
        cut_ = true;
        mv::Token token = tokenIdGenerator_->NewToken(mv::tokentype::Word);
        tokenTextStore_->SetText(token, chunks_[next_++]);
        return token;
    }

private:
    std::vector<std::u16string> chunks_;
    std::size_t next_ = 0;
    bool cut_ = false;
};

void RunPage(mv::SGMLMarkupTags& tags, const std::string& bytes, mv::MarkupLineRules rules) {
    mv::TokenIdGenerator generator;
    mv::TokenTextStore store;
    mv::CompoundTokenDatabase references;
    mv::CompoundTokenDatabase noTranslate;
    PageSource source(bytes, generator, store);
    mv::SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
    mv::HTMLRefSubstituter substituter(&tokenizer, &tags, &generator, &store, &references);
    mv::HTMLNoTranslateFilter bracketer(&substituter, &tags, &generator, &store);
    mv::NoTranslateFilter folder(&bracketer, &generator, &noTranslate);
    mv::HTMLSentenceEnder ender(&folder, &tags, &generator);
    mv::HTMLStateRecord record(&tags, &store, &generator);
    record.SetLineRules(rules);
    mv::HTMLStateRecorder recorder(&ender, &tags, &generator, &store, &record);
    mv::HTMLCharSetFilter charSet(&recorder, &tags, &generator, &store);
    mv::NoTranslateExpander expander(&charSet, &generator, &noTranslate);
    // Every byte makes a few tokens at most; far more means a runaway.
    const std::size_t limit = 8 * bytes.size() + 64;
    for (std::size_t count = 0;; ++count) {
        if (count > limit) {
            __builtin_trap();
        }
        if (mv::TokenTypeOf(expander.NextToken()) == mv::tokentype::EndOfFile) {
            break;
        }
    }
}

mv::SGMLMarkupTags* LoadBuiltin(const char* location) {
    auto* loaded = new mv::SGMLMarkupTags;
    mv::MarkupSchemeReader reader;
    mv::LoadMarkupScheme(reader, *loaded, location, nullptr, nullptr);
    if (loaded->Tags().size() != 91) {
        __builtin_trap();
    }
    return loaded;
}

// The multilingual line's scheme.
mv::SGMLMarkupTags& BuiltinHtml() {
    static mv::SGMLMarkupTags* tags = LoadBuiltin("builtin://HTMLMarkup");
    return *tags;
}

// The add-in line's scheme (its "HTMLMarkup" is this text).
mv::SGMLMarkupTags& AddInLineHtml() {
    static mv::SGMLMarkupTags* tags = LoadBuiltin("builtin://HTMLMarkupJ");
    return *tags;
}

// The page as the client's source: one read per chunk.
class ChunkedPage final : public mv::atl::DispatchObject<mv::atl::DispatchImpl<ITranslationSource>> {
public:
    explicit ChunkedPage(std::vector<std::u16string> chunks) : chunks_(std::move(chunks)) {}
    HRESULT ReadCharacters(BSTR* data) override {
        const std::u16string chunk = next_ < chunks_.size() ? chunks_[next_++] : std::u16string();
        *data = SysAllocStringLen(chunk.data(), static_cast<UINT>(chunk.size()));
        return S_OK;
    }

private:
    std::vector<std::u16string> chunks_;
    std::size_t next_ = 0;
};

class CollectedText final : public mv::atl::DispatchObject<mv::atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT WriteCharacters(BSTR data) override {
        text += mv::BstrView(data);
        return S_OK;
    }
    std::u16string text;
};

class MarkingTranslator final : public mv::AttributeValueTranslator {
public:
    bool Translate(const std::u16string& text, std::u16string& translated) override {
        translated = u"[" + text + u"\"'>]";
        return true;
    }
};

constexpr std::u16string_view kHostileBase = u"example.com/\"><b>x";

void RunChain(const std::string& bytes) {
    static mv::testing::InstalledMirror* mirror = new mv::testing::InstalledMirror;
    (void)mirror;
    std::vector<std::u16string> chunks(1);
    for (unsigned char byte : bytes) {
        if (byte == 0) {
            chunks.emplace_back();
        } else {
            chunks.back() += static_cast<char16_t>(byte >= 0xF0 ? 0x3000 + byte : byte);
        }
    }
    mv::ComPtr<ChunkedPage> source = mv::MakeComObject<ChunkedPage>(std::move(chunks));
    mv::ComPtr<CollectedText> sink = mv::MakeComObject<CollectedText>();
    mv::MarkupChainPreferences markup;
    markup.baseURL = kHostileBase;
    markup.attributeTranslator = [] { return std::make_unique<MarkingTranslator>(); };
    mv::TranslationSettings settings;
    {
        mv::SGMLMVEJBTranslator chain(mv::PlainChainPreferences{}, markup,
                                      static_cast<ITranslationSource*>(source.Get()),
                                      static_cast<ITranslationSink*>(sink.Get()), nullptr, settings);
        chain.Run();
    }
    // The base address goes in escaped; only the page itself can hold it raw.
    if (sink->text.find(u"example.com/\"") != std::u16string::npos && bytes.find("example.com/\"") == std::string::npos) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    mv::SGMLMarkupTags fuzzed;
    {
        mv::MarkupSchemeReader reader;
        std::istringstream input(bytes);
        reader.ReadScheme(fuzzed, "fuzz", false, input, nullptr, nullptr);
    }
    RunPage(BuiltinHtml(), bytes, mv::MarkupLineRules::kMultilingual);
    RunPage(AddInLineHtml(), bytes, mv::MarkupLineRules::kAddIn);
    RunPage(fuzzed, bytes, size % 2 == 0 ? mv::MarkupLineRules::kMultilingual : mv::MarkupLineRules::kAddIn);
    RunChain(bytes);
    return 0;
}
