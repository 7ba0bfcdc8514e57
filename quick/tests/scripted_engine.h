#pragma once
// The engine double of the window's tests: it keeps what the window hands it
// (source, sink, progress, error object, preferences) so a test writes the
// sentences itself, and it answers the word services the window's commands
// use: alternates of a word, named features, part-of-speech names, fresh
// preferences, a dictionary browsing object and its specification.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "interfaces/engine.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace mv::quick {

DictSourceInfo Entry(std::vector<TextRange> source, std::vector<TextRange> target, std::uint32_t dictID = 7);

struct EngineScript {
    ComPtr<ITranslationSource> source;
    ComPtr<IFancyTranslationSink> sink;
    ComPtr<ITranslationSink> plainSink;
    ComPtr<ISimpleTranslationProgress> progress;
    ComPtr<ITranslationError> errors;
    int starts = 0;
    int terminations = 0;
    HRESULT startResult = S_OK;
    std::vector<std::pair<std::u16string, std::u16string>> preferences;
    int validations = 0;
    ComPtr<ITranslationError> validationErrors;

    // Every word's alternates: what each inflects to (an empty text fails),
    // the spans asked for and the choices learned.
    std::vector<std::u16string> alternates;
    HRESULT alternatesResult = S_OK;
    std::vector<std::pair<UINT, UINT>> alternateSpans;
    std::vector<int> learned;
    // Named features (missing: not supported); a failure for every question.
    std::map<std::u16string, bool> features;
    HRESULT featuresResult = S_OK;
    // The part of speech's name, asked by number.
    std::u16string partOfSpeechName = u"Adjective";
    std::vector<UINT> partOfSpeechAsked;
    // Fresh preferences (none: not offered), and the browsing object made
    // over the preferences it is given (none: E_NOINTERFACE).
    ComPtr<IDispatch> defaultPreferences;
    ComPtr<IDispatch> browsing;
    ComPtr<IDispatch> browsingPreferences;
};

// The preferences the double's engine gives out and that the window keeps.
ComPtr<IDispatch> MakeScriptedPreferences(EngineScript& script);
ComPtr<IDispatch> MakeScriptedEngine(EngineScript& script);
// A specification naming the target language and the dictionary browser.
ComPtr<IDispatch> MakeScriptedSpecification(std::u16string targetLanguage, std::u16string dictionaryBrowser = u"");

// What the engine reads of the source, chunk by chunk until the empty one.
std::vector<std::u16string> ReadAll(ITranslationSource* source);

HRESULT WriteSentence(IFancyTranslationSink* sink, const std::vector<DictSourceInfo>& entries, int consumed,
                      const char16_t* output);

}  // namespace mv::quick
