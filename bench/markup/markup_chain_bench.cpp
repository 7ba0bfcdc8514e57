// Characters per second of a page through the HTML translation chain (tags,
// references, element state, annotation, attribute translation, start of
// body) next to the plain-text chain on the same text. Analysis and
// generation are a stand-in that echoes each word, so the numbers measure
// the chains, not the translation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/translator/tests/mirror_translation_services.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"

using namespace mv;

namespace {

constexpr const char16_t* kSection =
    u"<h2>Opening <em>hours</em></h2>\n<p>The <b>small bookshop</b> near the station opens at nine. "
    u"Ask for <a href=\"maps.html\" title=\"Old maps\">old maps</a> &amp; prints.</p>\n"
    u"<p><img src=\"shop.png\" alt=\"The shop from the street\"> We close early on Sundays.<br>"
    u"Call us &mdash; or write.</p>\n<ul><li>Books</li><li>Maps &lt;old&gt;</li></ul>\n";

// The frame around the sections is fixed, so the length grows in step with the section count.
std::u16string Page(std::size_t sections) {
    std::u16string page = u"<!DOCTYPE html>\n<html><head><title>The shop</title></head><body>\n";
    for (std::size_t i = 0; i < sections; ++i) page += kSection;
    return page + u"</body></html>\n";
}

// Feeds the chain from memory. It refers to the caller's page without copying it, so the page must
// live until the run is over.
class PageSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit PageSource(const std::u16string& text) : text_(text) {}
    HRESULT ReadCharacters(BSTR* data) override {
        constexpr std::size_t kPiece = 4096;
        // At the end of the text this gives an empty piece, still returned with S_OK. A page of
        // 10,000 characters comes out as 4096, 4096, 1808 and then 0.
        const std::u16string_view piece = std::u16string_view(text_).substr(std::min(next_, text_.size()), kPiece);
        next_ += piece.size();
        *data = SysAllocStringLen(piece.data(), static_cast<UINT>(piece.size()));
        return S_OK;
    }

private:
    const std::u16string& text_;
    std::size_t next_ = 0;
};

// Adds up lengths and drops the text, so output costs next to nothing in the timing.
class CountingSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT WriteCharacters(BSTR data) override {
        characters += BstrView(data).size();
        return S_OK;
    }
    std::size_t characters = 0;
};

// Hands the value back unchanged and reports success, so the chain's attribute path runs without a
// translation's cost.
class EchoAttributes final : public AttributeValueTranslator {
public:
    bool Translate(const std::u16string& text, std::u16string& translated) override {
        translated = text;
        return true;
    }
};

// Created on first use and never deleted, so it outlasts all the runs and no destructor runs at
// exit.
testing::InstalledMirror& Mirror() {
    static testing::InstalledMirror* mirror = new testing::InstalledMirror;
    return *mirror;
}

// One body for both chains, so that source, sink and settings are the same and the timings differ
// by the chain alone.
template <bool kMarkup>
void TranslatePage(benchmark::State& state) {
    Mirror();
    const std::u16string page = Page(static_cast<std::size_t>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        // The source starts at the beginning of the page and cannot be rewound, so each round
        // makes a new one. These pointers hold the objects while the chain runs on the plain
        // interface pointers below.
        ComPtr<PageSource> source = MakeComObject<PageSource>(page);
        ComPtr<CountingSink> sink = MakeComObject<CountingSink>();
        TranslationSettings settings;
        auto* sourceObject = static_cast<ITranslationSource*>(source.Get());
        auto* sinkObject = static_cast<ITranslationSink*>(sink.Get());
        if constexpr (kMarkup) {
            MarkupChainPreferences markup;
            markup.baseURL = u"example.com/shop/";
            // A factory: every call makes a new translator, owned by whoever called it.
            markup.attributeTranslator = [] { return std::make_unique<EchoAttributes>(); };
            SGMLMVEJBTranslator chain(PlainChainPreferences{}, markup, sourceObject, sinkObject, nullptr, settings);
            chain.Run();
        } else {
            MVEJBTranslator chain(PlainChainPreferences{}, sourceObject, sinkObject, nullptr, settings);
            chain.Run();
        }
        // Keeps the last round's count; zero means the chain produced no output and its speed says
        // nothing.
        written = sink->characters;
    }
    if (written == 0) state.SkipWithError("nothing was written");
    // The page length is multiplied by the rounds and divided by the time. It counts input
    // characters, tags included, for both chains, so the two rates compare directly.
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(page.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Both registrations use 20 and 200 sections; compare the two names at the same argument.
BENCHMARK_TEMPLATE(TranslatePage, true)->Name("HtmlChain")->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(TranslatePage, false)->Name("PlainChainSameText")->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
