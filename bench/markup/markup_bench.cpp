// Reading the built-in HTML scheme, and a page through the SGML tokenizer
// and the reference filter: the work every HTML chain does first; then the
// page's element state recorded as each product line's chain records it.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "engine/pipeline/compound_token_database.h"
#include "engine/pipeline/markup/html_ref_substituter.h"
#include "engine/pipeline/markup/html_sentence_ender.h"
#include "engine/pipeline/markup/html_state_record.h"
#include "engine/pipeline/markup/markup_scheme_cache.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/markup/sgml_tokenizer.h"
#include "engine/pipeline/producer.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace {

// The script holds a bare '<', and each paragraph mixes named and numeric references with double-
// and single-quoted attributes, so the tokenizer and the reference filter both have work
// throughout.
std::u16string Page(int paragraphs) {
    std::u16string page = u"<!DOCTYPE html><HTML><HEAD><TITLE>Bench</TITLE><SCRIPT>var a = 1 < 2;</SCRIPT></HEAD><BODY>";
    for (int k = 0; k < paragraphs; ++k) {
        page += u"<P class=\"text\">The quick <B>brown</B> fox &amp; the lazy dog&nbsp;jumped over "
                u"<A href=\"x.html\" title='t'>the fence</A>.<BR>It was &#147;fine&#148;.</P>\n";
    }
    // RecordElementState counts back over these 14 characters to find the end of the body; change
    // the two together.
    return page + u"</BODY></HTML>";
}

// Head of the pull chain: the whole page goes out as the text of a single Word token, and every
// later call answers EndOfFile. It keeps a reference, so the page must outlive it.
class PageSource : public mv::Producer {
public:
    PageSource(const std::u16string& page, mv::TokenIdGenerator& generator, mv::TokenTextStore& store)
        : page_(page) {
        // The text is stored apart from the token, so the later stages must be given this same
        // generator and store to find it.
        SetTokenIdGenerator(&generator);
        SetTokenTextStore(&store);
    }
    mv::Token NextToken() override {
        if (done_) return tokenIdGenerator_->NewToken(mv::tokentype::EndOfFile);
        done_ = true;
        mv::Token token = tokenIdGenerator_->NewToken(mv::tokentype::Word);
        tokenTextStore_->SetText(token, page_);
        return token;
    }

private:
    const std::u16string& page_;
    bool done_ = false;
};

void ReadBuiltinScheme(benchmark::State& state) {
    for (auto _ : state) {
        // Emptying the cache makes every round read the scheme anew; without this the loop would
        // measure the same thing as CopyCachedScheme.
        mv::MarkupSchemeCache::Instance().Clear();
        mv::SGMLMarkupTags tags;
        mv::MarkupSchemeReader reader;
        mv::LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", nullptr, nullptr);
        benchmark::DoNotOptimize(tags.Tags().size());
    }
}
BENCHMARK(ReadBuiltinScheme);

// The same load without the Clear, so once the scheme is cached the rounds show the price of a
// copy.
void CopyCachedScheme(benchmark::State& state) {
    for (auto _ : state) {
        mv::SGMLMarkupTags tags;
        mv::MarkupSchemeReader reader;
        mv::LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", nullptr, nullptr);
        benchmark::DoNotOptimize(tags.Tags().size());
    }
}
BENCHMARK(CopyCachedScheme);

void TokenizePage(benchmark::State& state) {
    mv::SGMLMarkupTags tags;
    mv::MarkupSchemeReader reader;
    // Loaded ahead of the timed loop, so the scheme's cost stays out of the page figures.
    mv::LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", nullptr, nullptr);
    std::u16string page = Page(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // New generator, stores and stages per round, so that token texts do not pile up from one
        // round to the next and the source, which is spent after one pass, starts over.
        mv::TokenIdGenerator generator;
        mv::TokenTextStore store;
        mv::CompoundTokenDatabase references;
        PageSource source(page, generator, store);
        mv::SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
        mv::HTMLRefSubstituter substituter(&tokenizer, &tags, &generator, &store, &references);
        std::size_t count = 0;
        // Asking the last stage for tokens drives the whole chain, as it pulls from the tokenizer
        // and that from the source.
        while (mv::TokenTypeOf(substituter.NextToken()) != mv::tokentype::EndOfFile) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    // Bytes here are UTF-16 bytes, two per code unit, so the rate is twice the code units per
    // second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size() * sizeof(char16_t)));
}
// The argument is the number of paragraphs; bytes per second should stay level from 10 to 3000 if
// the cost grows with the page alone.
BENCHMARK(TokenizePage)->Arg(10)->Arg(100)->Arg(1000)->Arg(3000);

// Argument 0: the multilingual line (its scheme and rules); 1: the add-in
// line, whose scheme leaves B out and whose rules close P before TABLE.
void RecordElementState(benchmark::State& state) {
    const bool addIn = state.range(0) == 1;
    mv::SGMLMarkupTags tags;
    mv::MarkupSchemeReader reader;
    // The scheme here and the line rules set on the record below must be for the same product
    // line, so both follow addIn.
    mv::LoadMarkupScheme(reader, tags, addIn ? "builtin://HTMLMarkupJ" : "builtin://HTMLMarkup", nullptr, nullptr);
    std::u16string page = Page(1000);
    // Goes in just before "</BODY></HTML>", which is 7 + 7 = 14 characters. It leaves a P open
    // when TABLE starts, where the two lines' rules differ, and ends with a </SUB> that no tag
    // opened.
    page.insert(page.size() - 14, u"<P>Last <TABLE><TR><TD>cell</TD></TR></TABLE></SUB>");
    for (auto _ : state) {
        mv::TokenIdGenerator generator;
        mv::TokenTextStore store;
        mv::CompoundTokenDatabase references;
        PageSource source(page, generator, store);
        mv::SGMLTokenizer tokenizer(&source, &tags, &generator, &store);
        mv::HTMLRefSubstituter substituter(&tokenizer, &tags, &generator, &store, &references);
        mv::HTMLSentenceEnder ender(&substituter, &tags, &generator);
        mv::HTMLStateRecord record(&tags, &store, &generator);
        record.SetLineRules(addIn ? mv::MarkupLineRules::kAddIn : mv::MarkupLineRules::kMultilingual);
        // Last stage of the chain: draining it fills the record, whose size is read afterwards.
        // All stages share the one generator, store and tag set.
        mv::HTMLStateRecorder recorder(&ender, &tags, &generator, &store, &record);
        while (mv::TokenTypeOf(recorder.NextToken()) != mv::tokentype::EndOfFile) {
        }
        benchmark::DoNotOptimize(record.Size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size() * sizeof(char16_t)));
}
BENCHMARK(RecordElementState)->Arg(0)->Arg(1);

}  // namespace
