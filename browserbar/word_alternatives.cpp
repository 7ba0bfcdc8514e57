/*
 * Both entry points turn one link of the record into an engine word and ask the engine for its
 * alternatives. FetchAlternatives reads their texts; ApplyAlternative rewrites the record with one
 * of them. The index it takes is one from WordAlternatives::indexes, not a position in the
 * shortened text list. Whatever the engine calls throw is caught here, so callers see a shorter
 * list or false.
 */
#include "browserbar/word_alternatives.h"

#include <algorithm>

#include "clientbase/engine/alternate_words_client.h"

namespace mv::browserbar {

namespace {

// Clamps the range to the text, so substr cannot throw: in a text of 10 units, start 8 and length
// 5 give min(5, 2) = 2 units. A start equal to the size gives an empty string.
std::u16string SpanText(const std::u16string& text, const TextRange& range) {
    if (range.start > text.size()) return {};
    return text.substr(range.start, std::min<std::size_t>(range.length, text.size() - range.start));
}

// The word as the engine is handed it: the texts of the first spans; the
// entry's parts of speech, word length and dictionary only for a link of
// one span on each side. A link without target spans gives an empty word.
client::AlternateWord WordOf(const SentenceRecord& record, const DictSourceInfo& link) {
    client::AlternateWord word;
    if (link.TargetRanges().empty() || link.SourceRanges().empty()) return word;
    word.sourceText = SpanText(record.source, link.SourceRanges().front());
    word.targetText = SpanText(record.target, link.TargetRanges().front());
    if (link.SourceRanges().size() == 1 && link.TargetRanges().size() == 1) {
        word.sourcePOS = link.SourcePOS();
        word.targetPOS = link.TargetPOS();
        word.dictWordLen = link.DictWordLen();
        word.dictID = link.DictID();
    }
    word.enabled = true;
    return word;
}

client::AlternateWordsHandle Generate(IUnknown* engine, const SentenceRecord& record, const DictSourceInfo& link,
                                      const client::AlternateWord& word) {
    // Both callers call this inside their try block, so the throw becomes an empty list or false.
    if (!engine || link.SourceRanges().empty()) throw E_INVALIDARG;
    const TextRange& span = link.SourceRanges().front();
    // The end passed is one past the last unit: start 4 and length 3 give 4 and 7.
    return client::EngineAlternateWords(engine).GenerateForSpan(record.source, word, span.start,
                                                                span.start + span.length);
}

}  // namespace

WordAlternatives FetchAlternatives(IUnknown* engine, const SentenceRecord& record, std::size_t link) {
    WordAlternatives found;
    if (link >= record.links.size()) return found;
    const DictSourceInfo& info = record.links[link];
    const client::AlternateWord word = WordOf(record, info);
    found.word = word.sourceText;
    try {
        client::AlternateWordsHandle alternatives = Generate(engine, record, info, word);
        const std::uint32_t count = alternatives.Count();
        // k counts the engine's alternatives while the limit counts distinct texts, so the two
        // drift apart: A, B, A, C give the texts A, B, C with indexes 0, 1, 3.
        for (std::uint32_t k = 0; k < count && found.texts.size() < kMaxAlternatives; ++k) {
            const std::u16string text = alternatives.ChooseAlternate(word, static_cast<int>(k), false).targetText;
            if (std::find(found.texts.begin(), found.texts.end(), text) != found.texts.end()) continue;
            found.texts.push_back(text);
            found.indexes.push_back(static_cast<long>(k));
        }
    } catch (...) {
        // What was collected stays.
    }
    return found;
}

bool ApplyAlternative(IUnknown* engine, SentenceRecord& record, std::size_t link, long index) {
    if (link >= record.links.size()) return false;
    try {
        const DictSourceInfo& info = record.links[link];
        client::AlternateWordsHandle alternatives = Generate(engine, record, info, WordOf(record, info));
        // Generate has already thrown for a link without source spans, so front() has an element.
        // Both info and span refer into the record and must not be used once it is replaced below.
        const TextRange& span = info.SourceRanges().front();
        // Rewritten on a copy: a failing engine leaves the record as it was.
        SentenceRecord rewritten = record;
        alternatives.ReplaceInTranslation(rewritten.source, span.start, span.start + span.length, rewritten.links,
                                          rewritten.target, static_cast<int>(index), true);
        record = std::move(rewritten);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mv::browserbar
