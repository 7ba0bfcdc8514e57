/*
 * Builds the case-frame rule text for a user dictionary entry from its part-of-speech key and a
 * list of postpositions. UDCaseFrameRuleFor finds the template row for the key, ApplyCaseFrameRule
 * formats one frame per placeholder, and Substitute puts the frames into the template.
 * Postpositions are romanised on the way, and text that could upset the frame syntax is replaced
 * by "wo". The row table is built on first use and only read afterwards.
 */
#include "engine/userdict/case_frame_rules.h"

#include "engine/userdict/case_frame_rule_rows.h"

#include <map>

#include "engine/generation/text/kana_romaji.h"
#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {

namespace {

// Turns one postposition into a frame. A fixed frame for the romanised text wins over the default
// format: among the noun phrase frames "ga" gives "(NP* :+ga:Nom)", while "ni" has no entry and
// gives "(NP* :+ni:PostP)".
struct PostpositionFrameTable {
    // One "%s", or null for no frames at all.
    const char* defaultFormat;
    std::map<std::string, std::string> fixedFrames;

    std::string Format(std::string_view text) const;
};

const PostpositionFrameTable kNounPhraseFrames{
    "(NP* :+%s:PostP)", {{"ga", "(NP* :+ga:Nom)"}, {"no", "(NP* :+no:Gen)"}, {"wo", "(NP* :+wo:Acc)"}}};
const PostpositionFrameTable kNounComplementFrames{"(NCOMP :=%s:PostP)", {{"kotowo", "(NCOMP :=koto-wo:Acc)"}}};
const PostpositionFrameTable kNoFrames{nullptr, {}};

struct CaseFrameRuleTemplate {
    const char* format;
    const PostpositionFrameTable* frames;
    int placeholders;
};

// Only the subtype of the entry's own part of speech tells rows apart.
struct CaseFrameKeyLess {
    // Keys that differ only in a subtype not chosen here compare as equal. With grossPOS 4, for
    // example, the adjective subtype has no effect on the look-up.
    static int Subtype(const UDPOSKey& key) {
        switch (key.grossPOS) {
            case 4: return key.verbSubtype;
            case 1: return key.adjectiveSubtype;
            case 6: return key.prepositionSubtype;
            default: return 0;
        }
    }
    bool operator()(const UDPOSKey& a, const UDPOSKey& b) const {
        if (a.grossPOS != b.grossPOS) return a.grossPOS < b.grossPOS;
        if (Subtype(a) != Subtype(b)) return Subtype(a) < Subtype(b);
        return a.inflection < b.inflection;
    }
};

const PostpositionFrameTable* FramesOf(CaseFrameTable table) {
    switch (table) {
        case CaseFrameTable::kNounPhraseFrames: return &kNounPhraseFrames;
        case CaseFrameTable::kNounComplementFrames: return &kNounComplementFrames;
        default: return &kNoFrames;
    }
}

const std::map<UDPOSKey, CaseFrameRuleTemplate, CaseFrameKeyLess>& CaseFrameRuleTable() {
    // Built once, on the first call, and never freed, so references to it stay valid until the
    // process ends.
    static const auto* table = [] {
        auto* rules = new std::map<UDPOSKey, CaseFrameRuleTemplate, CaseFrameKeyLess>;
        for (int i = 0; i < kCaseFrameRuleRowCount; ++i) {
            const CaseFrameRuleRow& row = kCaseFrameRuleRows[i];
            const UDPOSKey key{row.grossPOS, 0, row.verbSubtype, row.prepositionSubtype, row.adjectiveSubtype};
            // emplace keeps the row already present, so of two rows with equal keys the earlier
            // one counts.
            rules->emplace(key, CaseFrameRuleTemplate{row.format, FramesOf(row.frames), row.placeholders});
        }
        return rules;
    }();
    return *table;
}

// Replaces each "%s" of format by the next argument (empty once they run out).
std::string Substitute(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // Inserted text is not scanned again, so a "%s" inside an argument stays as it is. A
            // "%" followed by anything else is copied unchanged.
            if (next < arguments.size()) out += arguments[next];
            ++next;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string PostpositionFrameTable::Format(std::string_view text) const {
    if (!defaultFormat) return {};
    const std::string key = RomanisedPostposition(text);
    auto fixed = fixedFrames.find(key);
    if (fixed != fixedFrames.end()) return fixed->second;
    // The retry below cannot go on for long: "<>" contains frame syntax and is romanised as "wo",
    // which gives the short "(NP* :+wo:Acc)" for noun phrases and "(NCOMP :=wo:PostP)" for noun
    // complements.
    std::string frame = Substitute(defaultFormat, {key});
    // A frame too long for its bound stands for the object, as any text
    // the rules cannot read does.
    if (frame.size() >= kCaseFrameTextBound) return Format("<>");
    return frame;
}

// The row's placeholder count decides how many frames are made. Postpositions beyond it are
// ignored, and missing ones are formatted as empty text.
std::string ApplyCaseFrameRule(const CaseFrameRuleTemplate& rule, const std::vector<std::string>& postpositions) {
    std::vector<std::string> frames;
    for (int i = 0; i < rule.placeholders; ++i)
        frames.push_back(rule.frames->Format(i < static_cast<int>(postpositions.size()) ? postpositions[i] : ""));
    std::string text = Substitute(rule.format, frames);
    if (text.size() >= kCaseFrameTextBound) {
        // Frames that each fit can still be too long together. All of them are then replaced, not
        // just the longest, so the rule loses every postposition the user gave.
        for (auto& frame : frames) frame = rule.frames->Format("<>");
        text = Substitute(rule.format, frames);
    }
    return text;
}

std::vector<std::string> KanaList(std::initializer_list<const char*> romaji) {
    std::vector<std::string> out;
    for (const char* text : romaji) out.push_back(RomajiToKanaString(text));
    return out;
}

}  // namespace

std::string KanaToRomajiString(std::string_view text) { return KanaToRomaji(text).romaji; }

// The search goes through SjisFindAsciiChar because the second byte of a Shift-JIS character can
// equal an ASCII code such as "@" or "{"; a plain byte search would find syntax inside ordinary
// Japanese text.
std::string RomanisedPostposition(std::string_view text) {
    // Frame syntax in a user's text would change the rule it is put into.
    for (char c : std::string_view("<>():{}*?'@+=#"))
        if (SjisFindAsciiChar(text, c) != std::string_view::npos) return "wo";
    std::string romaji = KanaToRomajiString(text);
    // Bytes from 0x80 up mean that part of the text was not turned into romaji. The original text
    // is then kept in angle brackets after "wo".
    for (unsigned char byte : romaji)
        if (byte >= 0x80) return "wo<" + std::string(text) + ">";
    return romaji;
}

std::string UDCaseFrameRuleFor(const UDPOSKey& key, const std::vector<std::string>& postpositions) {
    UDPOSKey base = key;
    // The ordering also compares inflections and the rows are stored with 0, so an inflected key
    // would otherwise miss its row. A key without a row gives an empty rule.
    base.inflection = 0;
    const auto& table = CaseFrameRuleTable();
    auto row = table.find(base);
    if (row == table.end()) return {};
    return ApplyCaseFrameRule(row->second, postpositions);
}

// Returns a reference to one of three lists that are built once and live as long as the process.
// With grossPOS 4, verbSubtype 9 gives the three reporting choices, 5 and 7 give none, and other
// values give the ten general ones.
const std::vector<std::string>& PostpositionChoicesForEntry(const UDPOSKey& key) {
    static const std::vector<std::string> general =
        KanaList({"wo", "ni", "kara", "to", "de", "he", "made", "yori", "no", "ga"});
    static const std::vector<std::string> reporting = KanaList({"to", "koto-wo", "koto-nituite"});
    static const std::vector<std::string> none;
    if (key.grossPOS == 4) {
        if (key.verbSubtype == 5 || key.verbSubtype == 7) return none;
        if (key.verbSubtype == 9) return reporting;
        return general;
    }
    if (key.grossPOS == 1 && key.adjectiveSubtype == 2) return general;
    return none;
}

}  // namespace mv
