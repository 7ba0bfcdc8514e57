#pragma once
// A readable form of the parse forest, for developers working on the
// grammar: the best-scored tree of each root as bracketed categories over
// the words, e.g. (S (S0 (NP (PRN I)) (VP ...)) (PRD .)).

#include <string>

namespace mv {

class SentenceAnalysis;
struct GrammarTables;

// One line per root: the tree whose every node takes its best-scored
// alternative. Empty when the analysis has no roots.
std::string ParseTreeText(const SentenceAnalysis& analysis, const GrammarTables& grammar);

// When the environment names MV_TRACE_PARSE, writes the parse result and
// ParseTreeText to standard error (the switch of mvtranslate sets it).
void TraceParse(const SentenceAnalysis& analysis, const GrammarTables& grammar, int result);

}  // namespace mv
