/*
 * Writes a generation tree as code page 932 text and then describes the words in it. WriteNodes
 * walks the tree in order, sends each node's romaji through one converter and stamps the node with
 * its start and end in the output, adding the English words of names where the settings ask for
 * them. GenerateText trims the end and clamps those offsets. CollectWordRecords reads the same
 * offsets, so it has to run after GenerateText on the same tree.
 */
#include "engine/generation/japanese_text_writer.h"

#include <algorithm>
#include <optional>

#include "engine/analysis/alphanumeric_width.h"
#include "engine/analysis/pos_classes.h"
#include "engine/base/string_conversions.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/generation/generation_tree_builder.h"
#include "engine/generation/text/brace_literals.h"
#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/sjis_text.h"
#include "engine/generation/word_endings.h"
#include "engine/translator/basic_translator.h"

namespace mv {

namespace {

// The second byte on its own is an ASCII '@', so the two must be compared as a pair and on a
// character boundary.
constexpr std::string_view kFullWidthSpace = "\x81\x40";
constexpr std::string_view kCapSeqKey = "(capseq)";

// Plain comparisons, so no locale plays a part and bytes of 0x80 and above are never blanks.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A node without an entry pair gives an empty key, which matches none of the keys compared here.
std::string EntryKey(const GenerationNode* node) {
    return node->entryPair ? node->entryPair->finePOS.Entry().KeyText() : std::string();
}

bool SameSpan(const GenerationNode* a, std::uint16_t spanLength, std::uint16_t lastWord) {
    return a->spanLength == spanLength && a->lastWord == lastWord;
}

// Looks for a dictionary entry other than the capital-sequence one over exactly the same words.
// Nodes with another span are skipped together with their subtrees.
bool OtherEntryIn(const GenerationNode* chain, std::uint16_t spanLength, std::uint16_t lastWord) {
    for (const GenerationNode* n = chain; n; n = n->nextSibling) {
        if (!SameSpan(n, spanLength, lastWord)) continue;
        if (n->HasFlag(kNodeLexical) && !IsCapSeqEntry(n)) return true;
        if (OtherEntryIn(n->firstChild, spanLength, lastWord)) return true;
    }
    return false;
}

// Pre-order texts of the node and its subtree (not its following siblings).
void SubtreeTexts(const GenerationNode* node, bool withSiblings, std::string& out) {
    // The first call passes false to stay off the node's siblings; the recursion passes true
    // because the children form a sibling chain.
    for (const GenerationNode* n = node; n; n = withSiblings ? n->nextSibling : nullptr) {
        if (n->text) out += *n->text;
        SubtreeTexts(n->firstChild, true, out);
    }
}

// Brings both sides to one form, without blanks and with half-width letters and digits, so that
// "Red Hat" equals the same letters written full-width without a space.
std::u16string Comparable(const std::string& narrow) {
    std::u16string wide = MultiByteToWideString(narrow.c_str());
    std::erase_if(wide, [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000'; });
    ToHalfWidthAlphanumerics(wide);
    return wide;
}

// After blanks at the end are dropped, no node reaches past the text.
void ClampTargets(GenerationNode* chain, std::uint16_t length) {
    for (GenerationNode* n = chain; n; n = n->nextSibling) {
        // kNoTextOffset marks a node without a position and has to survive; clamping would turn it
        // into a real offset.
        if (n->targetStart != kNoTextOffset) n->targetStart = std::min(n->targetStart, length);
        if (n->targetEnd != kNoTextOffset) n->targetEnd = std::min(n->targetEnd, length);
        ClampTargets(n->firstChild, length);
    }
}

// A two-byte character counts once, so this is a length in characters, not bytes.
std::size_t SjisCharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SjisCharLength(text, i)) ++count;
    return count;
}

// The mark a plain-text emphasis pseudo-word writes ({*} of zxjSTAROPEN), else empty; the
// pseudo-words of opening marks end in OPEN.
std::string_view EmphasisMarkOf(std::string_view text, std::string_view key) {
    const bool emphasis = key.starts_with("zxjSTAR") || key.starts_with("zxjLINE");
    if (!emphasis || text.size() < 3 || text.front() != '{' || text.back() != '}') return {};
    // The view points into text and not into key, so the caller may pass a temporary key.
    return text.substr(1, text.size() - 2);
}

}  // namespace

// The fixed numbers 30001 and 30002 that CollectInto assigns lie in this range.
bool IsSpecialDictionary(std::uint16_t number) { return number >= 30001 && number <= 32767; }

bool IsCapSeqEntry(const GenerationNode* node) { return node->HasFlag(kNodeLexical) && EntryKey(node) == kCapSeqKey; }

// The node itself is part of the search, so its own entry counts if it is not the capital-sequence
// one.
bool SpanHasOtherEntry(const GenerationNode* node) { return OtherEntryIn(node, node->spanLength, node->lastWord); }

bool SpanHasCapSeqBelow(const GenerationNode* chain, std::uint16_t spanLength, std::uint16_t lastWord) {
    for (const GenerationNode* n = chain; n; n = n->nextSibling) {
        if (!SameSpan(n, spanLength, lastWord)) continue;
        if (IsCapSeqEntry(n) || SpanHasCapSeqBelow(n->firstChild, spanLength, lastWord)) return true;
    }
    return false;
}

// One-byte characters pass without a test. A two-byte character needs lead byte 0x82 and a trail
// byte up to 0x9E, just below where hiragana begins: full-width "a" (0x82 0x81) passes, hiragana
// "a" (0x82 0xA0) does not. Empty text is not alphanumeric.
bool IsAlphanumericText(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SjisCharLength(text, i);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (lead != 0x82 || !((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0x9E))) return false;
        }
        i += length;
    }
    return true;
}

// Two negative flags give three styles. With kProperNounsJapanese names appear in Japanese alone,
// with kProperNounsEnglish in English alone, and with another value both flags are true and the
// English follows the Japanese in parentheses.
JapaneseTextWriter::JapaneseTextWriter(const AnalysisView& analysis, int properNouns, bool showArticles)
    : analysis_(analysis),
      showArticles_(showArticles),
      namesNotJapanese_(properNouns != kProperNounsJapanese),
      namesNotEnglish_(properNouns != kProperNounsEnglish) {}

// Blanks are removed only while the output is still empty; further on they separate words and are
// kept.
std::string_view JapaneseTextWriter::SkipLeadingSpaces(std::string_view text) const {
    if (Length() != 0) return text;
    for (;;) {
        if (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
        else if (text.substr(0, 2) == kFullWidthSpace) text.remove_prefix(2);
        else return text;
    }
}

bool JapaneseTextWriter::OutputEndsWithBlank() const {
    const std::string& out = Text();
    if (out.empty()) return false;
    if (IsAsciiSpace(out.back())) return true;
    if (out.size() < 2) return false;
    // The last character is located properly because the last two bytes can mislead: full-width
    // "a" (0x82 0x81) followed by '@' (0x40) also ends in 0x81 0x40, but not in a space.
    const std::size_t last = SjisLastCharStart(out, out.size());
    return std::string_view(out).substr(last) == kFullWidthSpace;
}

// Mode permits English words and is switched off below a name span, so that an inner name does not
// repeat them. Suppressed means a node above was dropped: nothing is written, but the nodes still
// get offsets, with start and end equal.
void JapaneseTextWriter::WriteNodes(GenerationNode* chain, bool mode, bool suppressed) {
    for (GenerationNode* s = chain; s; s = s->nextSibling) {
        s->targetStart = Length();
        bool keep = true;
        bool english = false;
        bool write = true;
        if (!suppressed) {
            // A noun without a name span is handled as a name too when its key starts with a
            // capital, it is not from a special dictionary and its text is not already in letters
            // or digits, where the English would add nothing.
            if (s->spanLength == 0 && namesNotJapanese_ && s->entryPair) {
                const std::string key = EntryKey(s);
                if (!key.empty() && key[0] >= 'A' && key[0] <= 'Z') {
                    const FinePOS_EX& finePOS = s->entryPair->finePOS;
                    const int code = finePOS.POSCode();
                    english = !IsSpecialDictionary(finePOS.Entry().GetDictionary().DictionaryNumber()) &&
                              code < kFirstPhraseCategoryCode && CategoryName(code).substr(0, 1) == "N" &&
                              !IsAlphanumericText(s->text.value_or(""));
                }
            }
            // In the English-only style the Japanese of a name is dropped here; its children are
            // suppressed through keep, and WriteEnglishWords supplies the words afterwards.
            if (!namesNotEnglish_ && (s->HasFlag(kNodeNameSpan) || english)) keep = false;
            // A name known only as a sequence of capitals has no translation of its own. Clearing
            // keep makes its source words appear without parentheses, even in the Japanese-only
            // style.
            if (s->HasFlag(kNodeNameSpan) && !SpanHasOtherEntry(s) &&
                (IsCapSeqEntry(s) || SpanHasCapSeqBelow(s->firstChild, s->spanLength, s->lastWord))) {
                keep = false;
                write = false;
            }
            if (write && keep && s->text && !s->text->empty()) {
                const std::string& text = *s->text;
                // The test needs both the text and the key, so a "sono" that translates another
                // word is still written.
                if (!showArticles_ && text == "sono" && s->entryPair && EntryKey(s) == "the") {
                    // hidden article: nothing written
                } else if (const std::string_view mark = EmphasisMarkOf(text, EntryKey(s)); !mark.empty()) {
                    converter_.AppendEnclosingMark(mark, EntryKey(s).ends_with("OPEN"));
                } else {
                    if (IsBraceLiteral(text) && Length() != 0 && !OutputEndsWithBlank()) {
                        converter_.AppendText(" ");
                        // The blank belongs to neither word, so the start moves past it: a node
                        // starting at 10 now starts at 11.
                        if (Length() == s->targetStart + 1) s->targetStart = Length();
                    }
                    converter_.Convert(SkipLeadingSpaces(text));
                    // This blank is written before targetEnd is taken, so it falls inside the
                    // node's range.
                    if (EndsWithBraceLiteral(text)) converter_.AppendText(" ");
                }
            }
        }
        if (s->firstChild) {
            s->firstChild->targetStart = s->targetStart;
            // When keep is false the whole subtree is walked without output, which still gives its
            // nodes valid offsets.
            WriteNodes(s->firstChild, mode && !s->HasFlag(kNodeNameSpan), suppressed || !keep);
        }
        // Comes after the children, so the English stands behind the Japanese of the complete
        // name.
        if (!suppressed && mode && ((s->HasFlag(kNodeNameSpan) && (namesNotJapanese_ || !keep)) || english))
            WriteEnglishWords(s, keep);
        s->targetEnd = Length();
    }
}

std::string JapaneseTextWriter::SpanWords(const GenerationNode* node, std::string_view separator) const {
    std::string words;
    // Both ends are guarded: a negative first word is raised to 0, and the loop stops at the word
    // count if lastWord lies beyond it.
    const int first = std::max(0, node->FirstWord());
    for (int w = first; w <= node->lastWord && static_cast<std::size_t>(w) < analysis_.WordCount(); ++w) {
        const std::string_view text = analysis_.Word(static_cast<std::size_t>(w)).text;
        // Red Hat, Inc.: a comma inside a name stays against the word before it.
        if (w > first && text != ",") words += separator;
        words += text;
    }
    return words;
}

void JapaneseTextWriter::WriteEnglishWords(GenerationNode* node, bool parenthesised) {
    // A name whose Japanese text already equals the source would otherwise read like "ABC (ABC)".
    if (parenthesised && SameAsSource(node)) return;
    // An extra last child gives the English words a node with offsets of their own; the tree takes
    // it over through the link. It has no entry pair, so CollectInto makes no record for it.
    auto* raw = new GenerationNode;
    raw->categoryCode = kRawCapitalSequenceCategory;
    raw->spanLength = node->spanLength;
    raw->lastWord = node->lastWord;
    if (!node->firstChild) {
        SetFirstChild(node, raw);
    } else {
        GenerationNode* last = node->firstChild;
        while (last->nextSibling) last = last->nextSibling;
        SetNextSibling(last, raw);
    }
    // Start is taken before the separating blank and end after the closing one, so this range
    // includes blanks and parentheses.
    raw->targetStart = Length();
    const std::string words = SpanWords(node, " ");
    // Words with bytes of 0x80 or above are written without blanks around them.
    const bool ascii = std::none_of(words.begin(), words.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // English words set off from the Japanese around them; nothing before the first.
    if (ascii && Length() != 0) converter_.AppendText(" ");
    if (parenthesised) converter_.AppendText("(");
    converter_.AppendText(words);
    if (parenthesised) converter_.AppendText(")");
    if (ascii) converter_.AppendText(" ");
    raw->targetEnd = Length();
}

bool JapaneseTextWriter::SameAsSource(const GenerationNode* node) const {
    std::string texts;
    SubtreeTexts(node, false, texts);
    // A separate converter, because converter_ holds the sentence written so far.
    RomajiConverter converter;
    converter.Convert(texts);
    return Comparable(SpanWords(node, "")) == Comparable(converter.Output());
}

std::string GenerateText(GenerationNode* root, const AnalysisView& analysis, int properNouns, bool showArticles) {
    JapaneseTextWriter writer(analysis, properNouns, showArticles);
    writer.WriteNodes(root, true, false);
    // A word set off in Latin letters at the end leaves a blank before the full stop.
    writer.TrimTrailingBlanks();
    // Trimming can leave offsets past the end: a node that ended at 12 is cut back to 11 when one
    // blank is dropped.
    ClampTargets(root, writer.Length());
    if (root) root->targetEnd = writer.Length();
    return writer.Text();
}

// Measures a translation as romaji after it has gone through kana and the width mode, so the
// length reflects the characters that mode produces and not the stored spelling.
std::uint16_t RomajiLengthOfTranslation(const Paraphrase_EX& paraphrase, std::string_view surfaceWord,
                                        int widthMode) {
    std::string translation = paraphrase.StoredTranslation();
    if (translation == kSurfaceFormMarker) translation = SurfaceFormText(surfaceWord, "");
    std::string kana = RomajiToKanaText(translation, true);
    if (widthMode == kWidthModeHalf || widthMode == kWidthModeFull) {
        std::u16string wide = MultiByteToWideString(kana.c_str());
        // The text is converted back only if the width mode reports a change.
        if (ApplyWidthMode(widthMode, wide)) kana = WideToMultiByteString(wide.c_str());
    }
    return static_cast<std::uint16_t>(SjisCharacterCount(KanaToRomaji(kana).romaji));
}

namespace {

void CollectInto(const GenerationNode* chain, const AnalysisView& analysis, int widthMode,
                 std::vector<WordAlignment>& records) {
    for (const GenerationNode* node = chain; node; node = node->nextSibling) {
        // Words that produced no output, such as a hidden article, have equal start and end and
        // get no record; the same goes for words without a source range. Parents are recorded
        // before their children.
        if (node->HasFlag(kNodeLexical) && node->entryPair && node->targetStart < node->targetEnd &&
            node->sourceStart < node->sourceEnd) {
            std::optional<Paraphrase_EX> paraphrase = node->entryPair->paraphrase;
            WordAlignment record;
            const Dictionary_EX dictionary = paraphrase->Entry().GetDictionary();
            const int kind = DictionaryKindOf(dictionary);
            // Dictionaries of kinds 3 and 4 are reported under fixed numbers, and the remembered
            // reading is not consulted for them.
            if (kind == 3) {
                record.dictionaryNumber = 30002;
            } else if (kind == 4) {
                record.dictionaryNumber = 30001;
            } else {
                // These flags say that the node's text came from a remembered reading, so
                // dictionary number and length are taken from that reading's first paraphrase. If
                // none is found now, the node's own paraphrase stays.
                if (node->flags & (kNodeRememberedPriority5 | kNodeRememberedNotOwn)) {
                    if (const std::optional<FinePOS_EX> remembered =
                            analysis.RememberedFinePOS(node->spanLength, node->lastWord)) {
                        ForwardIterator<Paraphrase_EX> first = remembered->Paraphrases();
                        if (!first.AtEnd()) paraphrase = first.Current();
                    }
                }
                record.dictionaryNumber = paraphrase->Entry().GetDictionary().DictionaryNumber();
            }
            record.targetStart = node->targetStart;
            record.targetLength = static_cast<std::uint16_t>(node->targetEnd - node->targetStart);
            record.sourceStart = node->sourceStart;
            record.sourceLength = static_cast<std::uint16_t>(node->sourceEnd - node->sourceStart);
            const int code = JapaneseCategoryToConjugationCode(node->baseConjugationClass);
            // The code has to fit the low byte; a value outside 0 to 255 is stored as 0.
            record.targetPOS = static_cast<std::uint16_t>(code >= 0 && code <= 0xFF ? code : 0);
            // Inflection bits are added only when their low ten bits are clear, so they cannot
            // alter the code: 0x0400 is merged, 0x0401 is left out entirely.
            if ((node->inflectionBits & 0x03FF) == 0) record.targetPOS |= node->inflectionBits;
            const std::string_view surface = node->lastWord < analysis.WordCount()
                                                 ? analysis.Word(node->lastWord).text
                                                 : std::string_view();
            record.dictWordLength = RomajiLengthOfTranslation(*paraphrase, surface, widthMode);
            record.sourcePOS = static_cast<std::uint32_t>(POSCodeToGrammarCategory(node->categoryCode));
            if (node->HasFlag(kNodeRememberedPriority5)) record.wordFlags = kWordRememberedPriority5;
            else if (node->HasFlag(kNodeRememberedNotOwn)) record.wordFlags = kWordRememberedNotOwn;
            // The mark is added to the flag set above and does not replace it. Nodes without a
            // forest node are skipped before their facts are asked for.
            if (node->forestNode && (analysis.NodeFacts(node->forestNode).flags2 & 0x01))
                record.wordFlags |= kWordForestMarked;
            records.push_back(record);
        }
        CollectInto(node->firstChild, analysis, widthMode, records);
    }
}

}  // namespace

// A null root gives an empty list.
std::vector<WordAlignment> CollectWordRecords(const GenerationNode* root, const AnalysisView& analysis,
                                              int widthMode) {
    std::vector<WordAlignment> records;
    CollectInto(root, analysis, widthMode, records);
    return records;
}

}  // namespace mv
