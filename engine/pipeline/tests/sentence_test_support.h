/*
 * Feeds scripted text through a tokenizer and an English sentence ender and returns the outcome as
 * tokens or as tidied sentence strings. SentenceRun owns the stages, and each pull on the ender
 * draws tokens through the tokenizer from the source. The stages share one id generator and one
 * text store, so a token's text can still be looked up at the end of the chain. A test adds its
 * text and sets up the ender first and drains once, since a drained source yields only EOF.
 */
#pragma once
// Runs text through the scanner and a sentence ender, and a dictionary
// stand-in that serves the sentence-end word lists and idioms.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/english/english_sentence_end_finder.h"
#include "engine/pipeline/english/lex_tokenizer.h"
#include "engine/pipeline/tests/pipeline_test_support.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv::testing {

class TestLexicon : public SentenceEndLexicon {
public:
    using List = std::optional<std::set<std::string>>;
    List cannotBegin, cannotEnd, cannotBeginAndEnd, canUseUpPeriod, singleWords, lowerCase, common;
    // Keyed by the value of PunctuationMarkKind. The lookup returns a pointer into this map, valid
    // only while the lexicon lives and the entry stays.
    std::map<int, PunctuationIdiomList> idioms;

    std::optional<bool> CannotBeginSent(const std::string& w) const override { return Ask(cannotBegin, w); }
    std::optional<bool> CannotEndSent(const std::string& w) const override { return Ask(cannotEnd, w); }
    std::optional<bool> CannotBeginAndEndSent(const std::string& w) const override { return Ask(cannotBeginAndEnd, w); }
    std::optional<bool> CanUseUpPeriod(const std::string& w) const override { return Ask(canUseUpPeriod, w); }
    std::optional<bool> SingleWordWithPeriods(const std::string& w) const override { return Ask(singleWords, w); }
    std::optional<bool> LowerCaseWord(const std::string& w) const override { return Ask(lowerCase, w); }
    std::optional<bool> CommonWord(const std::string& w) const override { return Ask(common, w); }
    const PunctuationIdiomList* IdiomsForPunctuation(std::u16string_view text) const override {
        if (text.empty()) {
            return nullptr;
        }
        auto found = idioms.find(PunctuationMarkKind(text[0]));
        return found == idioms.end() ? nullptr : &found->second;
    }

private:
    // Unset and empty lists differ: the first gives nullopt, the second false for each word. Words
    // are compared exactly, upper and lower case included.
    static std::optional<bool> Ask(const List& list, const std::string& word) {
        if (!list) {
            return std::nullopt;
        }
        return list->count(word) != 0;
    }
};

class TestCommonWords : public CommonEnglishWords {
public:
    // The words must already be in upper case, since Contains raises only the word it looks up; a
    // lower-case entry would never match.
    explicit TestCommonWords(std::set<std::u16string> upperCased) : words_(std::move(upperCased)) {}
    bool Contains(std::u16string_view word) const override {
        std::u16string upper(word);
        for (char16_t& unit : upper) {
            if (unit >= u'a' && unit <= u'z') {
                unit = static_cast<char16_t>(unit - u'a' + u'A');
            }
        }
        return words_.count(upper) != 0;
    }

private:
    std::set<std::u16string> words_;
};

// Source -> LexTokenizer -> ender. The ender is set up by the caller
// before the first pull.
class SentenceRun {
public:
    explicit SentenceRun(std::unique_ptr<EnglishSentenceEnder> ender)
        : source_(generator_, store_), tokenizer_(&source_, &generator_, &store_), ender_(std::move(ender)) {
        ender_->SetLink(&tokenizer_);
        ender_->SetTokenIdGenerator(&generator_);
        ender_->SetTokenTextStore(&store_);
    }

    ScriptedSource& Source() { return source_; }
    EnglishSentenceEnder& Ender() { return *ender_; }
    TokenTextStore& Store() { return store_; }
    TokenIdGenerator& Generator() { return generator_; }

    std::vector<Token> AllTokens() { return DrainTokens(*ender_); }

    // The sentences as text: every run of white space one blank, no blank
    // at either end.
    std::vector<std::string> Sentences() {
        std::vector<std::string> sentences;
        std::u16string current;
        bool open = false;
        for (Token token : AllTokens()) {
            if (TokenTypeOf(token) == tokentype::EndOfSentence) {
                // An end with no text before it adds an empty string, so a doubled end makes the
                // comparison fail.
                sentences.push_back(Tidy(current));
                current.clear();
                open = false;
                continue;
            }
            current += store_.TextOf(token);
            open = true;
        }
        // Text left without an end gets a suffix that no expected sentence has. Leftover blanks
        // are dropped, as for a text of two blanks, where the ender emits a Newline but no end.
        if (open && !Tidy(current).empty()) {
            sentences.push_back(Tidy(current) + "<unterminated>");
        }
        return sentences;
    }

    // A blank is written only when more text follows, so " Ab\n\nCd " becomes "Ab Cd" with nothing
    // at either end.
    static std::string Tidy(const std::u16string& text) {
        std::string out;
        bool space = false;
        for (char16_t unit : text) {
            if (unit == u' ' || unit == u'\n' || unit == u'\t' || unit == u'\r') {
                space = true;
                continue;
            }
            if (space && !out.empty()) {
                out += ' ';
            }
            space = false;
            out += Narrow(std::u16string_view(&unit, 1));
        }
        return out;
    }

private:
    // Members are built in the order they are declared, and the source and tokenizer take the
    // addresses of these two, so they have to stay first.
    TokenIdGenerator generator_;
    TokenTextStore store_;
    ScriptedSource source_;
    LexTokenizer tokenizer_;
    std::unique_ptr<EnglishSentenceEnder> ender_;
};

}  // namespace mv::testing
