/*
 * Turns the chosen reading of a parse forest into a tree of generation nodes that carry Japanese
 * text. BuildGenerationTree decodes a packed code into a root and a position, and BuildNode
 * repeats that decoding on the way down, linking the children as it returns. For a lexical node it
 * calls ChooseWord, which weighs the parsed reading against one remembered for the same span;
 * ApplyParaphrase then stores the text or falls back to UntranslatedWordText. Two passes follow
 * over the built tree, source-text spans first and plural pronouns second. Without computed scores
 * no codes are read, and the first root and first derivations serve.
 */
#include "engine/generation/generation_tree_builder.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/generation/plural_pronouns.h"

namespace mv {

namespace {

constexpr int kNounCategory = 22;  // "N"
constexpr int kPrepositionCode = 31;  // "PREP"
// This number and the next are class arguments for IsPOSCodeInClass, not category codes like the
// two above.
constexpr int kClauseVerbClass = 6;
constexpr int kKeepSourceNounClass = 12;

// substr clamps its length, so a text shorter than the prefix compares unequal instead of reading
// past the end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool HasHighByte(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0x82 would otherwise be negative and
    // fail the comparison.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Class of a preposition from its second grammar-code string: 3 both marks,
// 1 only the first, 2 only the second, 0 neither.
int PrepositionClass(const FinePOS_EX& finePOS) {
    GrammarCodeFields codes = {};
    finePOS.GrammarCodes(codes);
    // The marks are the fourth and fifth characters, so a shorter string counts as unmarked.
    // "00010" gives 1, "00001" gives 2, "00011" gives 3 and "000" gives 0.
    const std::size_t length = std::strlen(codes[1]);
    const bool a = length > 3 && codes[1][3] == '1';
    const bool b = length > 4 && codes[1][4] == '1';
    return a && b ? 3 : a ? 1 : b ? 2 : 0;
}

// Classes 1 and 2 conflict only with each other; 0 and 3 agree with any class. So 1 against 2 is
// false, while 1 against 3 and 0 against 2 are true.
bool PrepositionClassesAgree(int a, int b) {
    const bool bothNarrow = (a == 1 || a == 2) && (b == 1 || b == 2);
    return !bothNarrow || a == b;
}

// The entry alone does not settle it: two readings under one entry with different ids count as
// different.
bool SameReading(const FinePOS_EX& a, const FinePOS_EX& b) { return a.Entry().IsSameEntry(b.Entry()) && a.Id() == b.Id(); }

// An empty list gives nullopt, which ChooseWord treats as if nothing had been remembered for the
// span.
std::optional<Paraphrase_EX> FirstParaphrase(const FinePOS_EX& finePOS) {
    ForwardIterator<Paraphrase_EX> paraphrases = finePOS.Paraphrases();
    if (paraphrases.AtEnd()) return std::nullopt;
    return paraphrases.Current();
}

}  // namespace

std::string_view CategoryName(int code) {
    // The range test comes before the lookup, so POSName is asked only about codes from 0 up to
    // the first phrase category.
    if (code < 0 || code >= kFirstPhraseCategoryCode) return {};
    const char* name = POSName(code);
    return name ? std::string_view(name) : std::string_view();
}

std::string SurfaceFormText(std::string_view word, std::string_view rest) {
    std::string text = "{";
    text += word;
    // With rest "suru" the word "Linux" gives "{Linux }suru"; a word containing a byte of 0x80 or
    // above gets no blank.
    if (!HasHighByte(word) && !rest.empty()) text += " ";
    text += "}";
    text += rest;
    return text;
}

// The switches are copied here, so a later change in the analysis does not reach this builder. The
// analysis and the graph are held by reference and must outlive it.
GenerationTreeBuilder::GenerationTreeBuilder(AnalysisView& analysis, const ScoreGraph& graph)
    : analysis_(analysis), graph_(graph), switches_(analysis.Switches()) {}

GenerationTree GenerationTreeBuilder::BuildGenerationTree() {
    ForestNodeRef start = analysis_.FirstRoot();
    int position = 0;
    if (!Unscored()) {
        // The code packs two numbers: the low five bits are the position within the root, the rest
        // is the root's index. Code 67 is 2 * 32 + 3, the third root that is not pruned, at
        // position 3.
        const std::uint16_t code = graph_.topCodes[graph_.chosenReading];
        int index = code >> 5;
        position = code & 31;
        // Pruned roots do not use up an index, since the code counts only the surviving ones. If
        // the list ends before the index is reached, start is null and the result is a null tree.
        for (start = analysis_.FirstRoot(); start; start = analysis_.NextRoot(start)) {
            if (Pruned(analysis_.NodeFacts(start).record)) continue;
            if (index-- == 0) break;
        }
    }
    if (!start) return nullptr;
    GenerationTree root = BuildNode(start, position);
    // Source-text spans are finished first, so the pronoun step no longer meets the subtrees which
    // that pass deletes.
    FinishKeepSourceSpans(root.get());
    ReferPluralPronouns(root.get(), [this](std::uint16_t w) { return std::string(analysis_.Word(w).text); });
    return root;
}

// Position selects one code in the node's score record, and that code names the derivation to
// follow. The same forest node can therefore yield different subtrees in different readings.
GenerationTree GenerationTreeBuilder::BuildNode(ForestNodeRef forestNode, int position) {
    const ForestNodeFacts facts = analysis_.NodeFacts(forestNode);
    GenerationTree node(new GenerationNode);
    node->categoryCode = facts.category;
    if (facts.featureOffset != 0) {
        for (int group = 0; group < GenerationNode::kFeatureStringCount; ++group)
            node->SetFeatureString(group, analysis_.DecodeFeatureGroup(facts.spanLength, facts.lastWord,
                                                                        facts.featureOffset, group));
    }
    if (facts.flags & kForestPrimed) node->flags |= kNodePrimed;
    if (facts.flags & kForestNameSpan) node->flags |= kNodeNameSpan;
    node->spanLength = facts.spanLength;
    node->lastWord = facts.lastWord;
    const bool lexical = (facts.flags & kForestLexical) != 0;
    // A word takes the keep-source flag whenever its cell has it. A phrase also needs the cell's
    // kind to admit its category, of which only the low 16 bits are compared.
    if (analysis_.CellKeepsSource(facts.spanLength, facts.lastWord) &&
        (lexical || analysis_.CellKindAdmits(analysis_.CellKind(facts.spanLength, facts.lastWord),
                                             facts.category & 0xFFFF)))
        node->flags |= kNodeKeepSource;
    node->forestNode = const_cast<ForestNode*>(forestNode);

    std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> reading;
    if (lexical) reading = analysis_.Reading(forestNode);
    // The lexical flag and the entry pair are set together and only when a reading was found, so a
    // forest node marked lexical can still end up here without either.
    if (reading) {
        node->flags |= kNodeLexical;
        node->entryPair = std::make_unique<EntryPairHandles>(reading->first, reading->second);
        ChooseWord(node.get(), reading->first, reading->second);
        const Extent extent = graph_.ExtentOf(forestNode);
        node->sourceStart = extent.start;
        node->sourceEnd = extent.end;
    } else if (facts.flags & kForestSpecialToken) {
        // A special token has no dictionary reading, so its source text in braces stands in for a
        // translation and it is treated as a noun.
        node->text = analysis_.BracedSourceText(static_cast<std::uint16_t>(node->FirstWord()), facts.lastWord);
        node->conjugationClass = kJapaneseNoun;
        const Extent extent = graph_.ExtentOf(forestNode);
        node->sourceStart = extent.start;
        node->sourceEnd = extent.end;
    }
    const SemanticSlot* slots = analysis_.NodeSemanticSlots(forestNode);
    if (slots)
        for (int i = 0; i < GenerationNode::kSemanticSlotCount; ++i) node->semanticSlots[i].Assign(slots[i]);

    DerivationRef derivation = analysis_.FirstDerivation(forestNode);
    int childPosition = 0;
    // Same packing as for the root: the high bits count unpruned derivations and the low five bits
    // are the position inside the chosen one. Code 33 means the second derivation at position 1.
    if (!Unscored() && derivation) {
        const std::uint16_t code = graph_.Record(facts.record).Code(position);
        int index = code >> 5;
        childPosition = code & 31;
        for (; derivation; derivation = analysis_.NextDerivation(derivation)) {
            if (Pruned(analysis_.DerivationFactsOf(derivation).record)) continue;
            if (index-- == 0) break;
        }
    }
    // A node without a derivation, or whose index runs past the list, is returned as a leaf.
    if (!derivation) return node;
    const DerivationFacts chosen = analysis_.DerivationFactsOf(derivation);
    // Rule 0 and kNoGrammarRule have no generation rule to look up and are passed on unchanged.
    node->generationRule = chosen.rule != 0 && chosen.rule != kNoGrammarRule ? analysis_.GenerationRuleOf(chosen.rule)
                                                                             : chosen.rule;
    if (chosen.first && chosen.second) {
        // A binary derivation stores one position per child, the first in the low byte and the
        // second in the high byte: 0x0201 sends 1 to the first child and 2 to the second. A single
        // child takes childPosition directly.
        const std::uint16_t code = Unscored() ? 0 : graph_.Record(chosen.record).Code(childPosition);
        GenerationTree first = BuildNode(chosen.first, code & 0xFF);
        GenerationTree second = BuildNode(chosen.second, code >> 8);
        // The sibling is linked while first still holds its node; after first.release() its get()
        // would return null. Each release passes the node from the local handle to the tree's
        // links.
        SetNextSibling(first.get(), second.release());
        SetFirstChild(node.get(), first.release());
    } else if (chosen.first) {
        SetFirstChild(node.get(), BuildNode(chosen.first, childPosition).release());
    }
    return node;
}

void GenerationTreeBuilder::ChooseWord(GenerationNode* node, const FinePOS_EX& finePOS,
                                       const Paraphrase_EX& paraphrase) {
    // The remembered reading belongs to the span, not to this node's category, so it may be
    // another part of speech than the parsed one.
    const std::optional<FinePOS_EX> rememberedReading = analysis_.RememberedFinePOS(node->spanLength, node->lastWord);
    const std::optional<Paraphrase_EX> rememberedFirst =
        rememberedReading ? FirstParaphrase(*rememberedReading) : std::nullopt;
    if (!rememberedFirst) {
        ApplyParaphrase(node, paraphrase, paraphrase);
        return;
    }
    const FinePOS_EX& remembered = *rememberedReading;
    const Paraphrase_EX& rememberedParaphrase = *rememberedFirst;
    const bool same = SameReading(remembered, finePOS);
    // This changes what later lookups for the span return; the rest of this call still works with
    // the reading fetched above.
    if (!same && analysis_.CompareRememberedChoice(remembered, finePOS) == 0)
        analysis_.RememberFinePOS(node->spanLength, node->lastWord, finePOS);

    int priority = remembered.Priority();
    // A priority counts only while its switch is on. A remembered 5 with honourPriority5 off
    // becomes 0, and the word must then pass the part-of-speech test below.
    if (!((priority == 2 && switches_.honourPriority2) || (priority == 5 && switches_.honourPriority5))) priority = 0;
    // A remembered preposition brings its own case frame. For other words the frame stays with the
    // parsed reading even when the text comes from the remembered one.
    const Paraphrase_EX& caseFrame = remembered.POSCode() == kPrepositionCode ? rememberedParaphrase : paraphrase;
    // Priority 5 wins even across parts of speech, which is why it is tested before the group
    // comparison.
    if (priority == 5) {
        ApplyParaphrase(node, rememberedParaphrase, caseFrame);
        node->flags |= kNodeRememberedPriority5;
    } else if (SameGrossPOSGroup(finePOS, remembered)) {
        ApplyParaphrase(node, rememberedParaphrase, caseFrame);
        if (!same) node->flags |= kNodeRememberedNotOwn;
    } else {
        ApplyParaphrase(node, paraphrase, paraphrase);
    }
}

void GenerationTreeBuilder::ApplyParaphrase(GenerationNode* node, const Paraphrase_EX& text,
                                            const Paraphrase_EX& caseFrame) {
    std::string translation = text.StoredTranslation();
    // The fallback sets its own text and class, so the case frame is not applied to an
    // untranslated word.
    if (translation.empty()) {
        UntranslatedWordText(node);
        return;
    }
    // The marker is replaced by the source word, and what follows it is kept after the braces.
    // SurfaceFormText builds a new string before the assignment, so the view into the old
    // translation is still valid while it is read.
    if (StartsWith(translation, kSurfaceFormMarker)) {
        translation = SurfaceFormText(SurfaceWord(node->lastWord),
                                      std::string_view(translation).substr(kSurfaceFormMarker.size()));
    }
    node->text = std::move(translation);
    node->conjugationClass = node->baseConjugationClass = text.ConjugationClass();
    std::string rules = caseFrame.CaseFrameRules();
    if (!rules.empty()) node->caseFrameText = std::move(rules);
}

std::string GenerationTreeBuilder::SurfaceWord(std::uint16_t index) const {
    const std::string_view word = analysis_.Word(index).text;
    if (word != "zxjDASH" && word != "zxjMINUS" && word != "zxjPLUS" && word != "zxjBULLET") return std::string(word);
    // A mark the preparer renamed (a dash, a minus sign, a bullet) is written as
    // the source has it: its pseudo-word writes nothing.
    const std::string braced = analysis_.BracedSourceText(index, index);
    // Bare "{}" is not unwrapped: it would yield an empty word, so the pseudo-word itself is
    // returned instead.
    if (braced.size() > 2 && braced.front() == '{' && braced.back() == '}')
        return braced.substr(1, braced.size() - 2);
    return std::string(word);
}

void GenerationTreeBuilder::UntranslatedWordText(GenerationNode* node) {
    const std::string_view name = CategoryName(node->categoryCode);
    const bool verb = StartsWith(name, "V");
    std::string key;
    if (node->entryPair) {
        const FinePOS_EX& finePOS = node->entryPair->finePOS;
        // Verbs use the key of their base form, because the "su-" added below is conjugated in
        // place of the English ending. A verb with base form "print" becomes "{ print }su-".
        key = verb ? finePOS.BaseForm().Entry().KeyText() : finePOS.Entry().KeyText();
    }
    std::string text = "{ " + key + " }";
    if (node->categoryCode == kNounCategory) {
        node->conjugationClass = kJapaneseNoun;
    } else if (verb) {
        text += "su-";
        node->conjugationClass = kJapaneseSuruVerb;
    } else if (StartsWith(name, "ADJ")) {
        node->conjugationClass = kJapaneseAdjective;
    } else if (StartsWith(name, "ADV")) {
        text += "-ni";
        node->conjugationClass = kJapaneseAdverbNi;
    }
    node->text = std::move(text);
}

// Replaces each flagged span with its braced source text. Text is built afresh and not appended to
// what the node had, so reaching the same inner node again through a flagged node between gives
// the same result.
void GenerationTreeBuilder::FinishKeepSourceSpans(GenerationNode* chain) {
    for (GenerationNode* x = chain; x; x = x->nextSibling) {
        if (!x->HasFlag(kNodeKeepSource)) continue;
        GenerationNode* t = x;
        // With articles hidden, the text goes to the innermost node covering exactly the same
        // words, and the nodes above it keep their structure and rules. With articles shown, the
        // flagged node itself takes the text.
        if (!switches_.showArticles) {
            for (bool descended = true; descended;) {
                descended = false;
                for (GenerationNode* child = t->firstChild; child; child = child->nextSibling) {
                    if (child->lastWord == t->lastWord && child->spanLength == t->spanLength) {
                        t = child;
                        descended = true;
                        break;
                    }
                }
            }
        }
        std::string text = analysis_.BracedSourceText(static_cast<std::uint16_t>(t->FirstWord()), t->lastWord);
        t->generationRule = kNoGenerationRule;
        if (IsVerbLike(t)) {
            text += "su-";
            t->conjugationClass = kJapaneseSuruVerb;
        }
        if (StartsWith(CategoryName(t->categoryCode), "ADV")) text += "ni";
        // Tested after the verb case, so a category in both classes ends up as a noun. Category 0
        // is kept away from the class lookup.
        if (t->categoryCode != 0 && IsPOSCodeInClass(kKeepSourceNounClass, t->categoryCode))
            t->conjugationClass = kJapaneseNoun;
        t->text = std::move(text);
        // The source text already covers these words; leaving the children would write them a
        // second time.
        if (t->firstChild) DeleteSubtree(t->firstChild);
    }
    for (GenerationNode* x = chain; x; x = x->nextSibling) FinishKeepSourceSpans(x->firstChild);
}

bool SameGrossPOSGroup(const FinePOS_EX& a, const FinePOS_EX& b) {
    // The comparison is one-sided: a is reduced to its gross part of speech, b is matched by its
    // category name. A b without a name matches nothing.
    const int code = b.POSCode();
    const std::string_view name = CategoryName(code);
    if (name.empty()) return false;
    switch (GrossPOSOfCode(a.POSCode())) {
        case kGrossNoun:
            return StartsWith(name, "N");
        case kGrossVerb:
            return StartsWith(name, "V");
        case kGrossAdjective:
            return StartsWith(name, "ADJ");
        case kGrossPrepositionalPhrase:
            return name == "PP";
        case kGrossAdverb:
            return StartsWith(name, "ADV");
        case kGrossPreposition:
            return StartsWith(name, "PREP") && PrepositionClassesAgree(PrepositionClass(a), PrepositionClass(b));
        case kGrossConjunction:
            return name == "CONJ";
        default:
            return false;
    }
}

bool IsVerbLike(const GenerationNode* node) {
    if (node->categoryCode != 0 && IsPOSCodeInClass(kClauseVerbClass, node->categoryCode)) return true;
    const std::string_view name = CategoryName(node->categoryCode);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Verb names with a two-digit pattern count as well: "VT10" passes, while "VT" and "VT1" are
    // too short.
    return (StartsWith(name, "VI") || StartsWith(name, "VT")) && name.size() >= 4 && digit(name[2]) && digit(name[3]);
}

}  // namespace mv
