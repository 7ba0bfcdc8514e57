#pragma once
// Helpers shared by the markup tests: the built-in HTML table, a source of
// document chunks, a readable description of token streams, and a
// recording error sink.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/markup/markup_error_sink.h"
#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/tests/pipeline_test_support.h"

namespace mv::testing {

struct ReportedError {
    long severity;
    long code;
    std::u16string argument;
    bool operator==(const ReportedError&) const = default;
};

inline void PrintTo(const ReportedError& error, std::ostream* out) {
    *out << "{" << error.severity << ", " << error.code << ", \"" << Narrow(error.argument) << "\"}";
}

class RecordingErrorSink : public MarkupErrorSink {
public:
    void Report(long severity, long code, std::u16string_view argument) override {
        reports.push_back({severity, code, std::u16string(argument)});
    }
    std::vector<ReportedError> reports;
};

// Type names as the tests write them; markup types by their role.
inline std::string MarkupTypeName(Token token) {
    switch (TokenTypeOf(token)) {
    case tokentype::MarkupStartTag:
        return "Tag";
    case tokentype::MarkupEndTag:
        return "EndTag";
    case tokentype::MarkupReference:
        return "Ref";
    default:
        return TypeName(token);
    }
}

inline std::vector<Lexeme> DescribeMarkup(const std::vector<Token>& tokens, const TokenTextStore& store) {
    std::vector<Lexeme> out;
    for (Token token : tokens) {
        out.push_back({MarkupTypeName(token), std::u16string(store.TextOf(token))});
    }
    return out;
}

// Ordinary text comes one Word per character.
inline std::vector<Lexeme> Words(std::u16string_view text) {
    std::vector<Lexeme> words;
    for (char16_t unit : text) {
        words.push_back({"Word", std::u16string(1, unit)});
    }
    return words;
}

inline std::vector<Lexeme> Join(std::initializer_list<std::vector<Lexeme>> parts) {
    std::vector<Lexeme> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One chain's generator, store and built-in HTML table.
class HtmlChain {
public:
    HtmlChain() {
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store, &errors);
    }

    // A source handing out the chunks as Word tokens.
    std::unique_ptr<ScriptedSource> Source(const std::vector<std::u16string>& chunks) {
        auto source = std::make_unique<ScriptedSource>(generator, store);
        for (const std::u16string& chunk : chunks) {
            source->Text(chunk);
        }
        return source;
    }

    Token Make(std::uint32_t type, std::u16string_view text) {
        Token token = generator.NewToken(type);
        store.SetText(token, text);
        return token;
    }

    TokenIdGenerator generator;
    TokenTextStore store;
    SGMLMarkupTags tags;
    RecordingErrorSink errors;
};

}  // namespace mv::testing
