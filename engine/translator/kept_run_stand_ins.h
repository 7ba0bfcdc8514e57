#pragma once
// A run kept from translation inside a sentence (a command, a key, a file
// name in running text) reads to the analysis as a name: a stand-in the
// analysis takes for a noun and the generation writes as it stands takes its
// place, and the run, as written, goes back where the translation writes the
// stand-in.

#include <string>
#include <vector>

#include "engine/pipeline/token.h"
#include "engine/pipeline/word_correspondence.h"

namespace mv {

class TokenIdGenerator;
class TokenTextStore;

class KeptRunStandIns {
public:
    KeptRunStandIns(TokenIdGenerator* generator, TokenTextStore* store) : generator_(generator), store_(store) {}
    // The stand-ins never leave the translator: their serials and texts go back.
    ~KeptRunStandIns();
    KeptRunStandIns(const KeptRunStandIns&) = delete;
    KeptRunStandIns& operator=(const KeptRunStandIns&) = delete;

    // Puts a stand-in in place of each NoTranslate token among the tokens.
    // False, leaving them alone, when the sentence reads as code around its
    // runs (a function's synopsis with its parameters kept): fewer than half
    // its words are plain words.
    bool StandIn(std::vector<Token>& tokens);
    // The token a stand-in took the place of; any other token as it is.
    Token Original(Token token) const;
    // Each run goes where its stand-in's text is in the translation; a run
    // the translation left out goes at its end, so that nothing is lost.
    void Restore(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences) const;

private:
    struct Run {
        Token run;
        Token standIn;
        std::u16string text;
    };
    Token NewWord(std::u16string_view text) const;

    TokenIdGenerator* generator_;
    TokenTextStore* store_;
    std::vector<Run> runs_;
};

}  // namespace mv
