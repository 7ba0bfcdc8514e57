#include "engine/generation/transfer/number_units.h"

#include "engine/generation/generation_node.h"
#include "engine/generation/transfer/node_names.h"

namespace mv {
namespace {

// "０" is 0x82 0x4F in Shift-JIS; the ten digits follow each other.
constexpr unsigned char kFullWidthDigitLead = 0x82;
constexpr unsigned char kFullWidthZeroTrail = 0x4F;

bool IsFullWidthDigitAt(std::string_view text, std::size_t i) {
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == kFullWidthDigitLead &&
           static_cast<unsigned char>(text[i + 1]) >= kFullWidthZeroTrail &&
           static_cast<unsigned char>(text[i + 1]) <= kFullWidthZeroTrail + 9;
}

bool IsFullWidthZeroAt(std::string_view text, std::size_t i) {
    return IsFullWidthDigitAt(text, i) && static_cast<unsigned char>(text[i + 1]) == kFullWidthZeroTrail;
}

std::string FullWidthDigits(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9') {
            out += static_cast<char>(kFullWidthDigitLead);
            out += static_cast<char>(kFullWidthZeroTrail + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

// The first part with its unit: the trailing run of digits of `head` loses
// its leading zeros and gets the unit, or goes away when it is all zeros.
std::string CloseGroup(std::string_view head, std::string_view unit) {
    std::size_t runStart = head.size();
    while (runStart >= 2 && IsFullWidthDigitAt(head, runStart - 2)) {
        // Stop when the byte pair before is the trail of another character.
        std::size_t i = 0;
        bool boundary = false;
        while (i < runStart - 2) i += SjisCharLength(head, i);
        boundary = i == runStart - 2;
        if (!boundary) break;
        runStart -= 2;
    }
    std::string out(head.substr(0, runStart));
    std::size_t i = runStart;
    while (i < head.size() && IsFullWidthZeroAt(head, i)) i += 2;
    if (i == head.size()) return out;  // all zeros (or no digits): no unit
    out.append(head.substr(i));
    out.append(unit);
    return out;
}

// 3 million, 1.5 billion: the word read as a number or as a noun stands for the unit category
// a number word gets (the noun readings say other things: ミリオン, 兆 for billion).
std::string_view WordUnitName(const GenerationNode& node) {
    if (node.categoryCode != kCatN && CategoryNameOf(node.categoryCode) != "NUMBER") return {};
    const std::optional<std::string> key = EntryKeyOf(node);
    if (!key) return {};
    std::string word = *key;
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "thousand") return "NUMBER1000";
    if (word == "million") return "NUMBER_MILLION";
    if (word == "billion") return "NUMBER_BILLION";
    if (word == "trillion") return "NUMBER_TRILLION";
    return {};
}

}  // namespace

std::string ScaleDigits(std::string_view key, int shift) {
    std::string whole;
    std::string fraction;
    bool afterPoint = false;
    for (char c : key) {
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            (afterPoint ? fraction : whole) += c;
        }
    }
    for (int i = 0; i < shift; ++i) {
        if (!fraction.empty()) {
            whole += fraction.front();
            fraction.erase(0, 1);
        } else {
            whole += '0';
        }
    }
    std::size_t firstNonZero = whole.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        whole.assign(1, '0');
    } else {
        whole.erase(0, firstNonZero);
    }
    if (!fraction.empty()) {
        whole += '.';
        whole += fraction;
    }
    return FullWidthDigits(whole);
}

std::string InsertUnit(std::string_view text, int k, std::string_view unit) {
    // The integer part ends at the "." (or the text's end); count its digits.
    std::size_t integerEnd = text.find('.');
    if (integerEnd == std::string_view::npos) integerEnd = text.size();
    std::size_t digits = 0;
    for (std::size_t i = 0; i < integerEnd; i += SjisCharLength(text, i)) {
        if (IsFullWidthDigitAt(text, i)) ++digits;
    }
    if (k == 0) return CloseGroup(text, unit);
    if (static_cast<std::size_t>(k) >= digits) return std::string(text);
    // Split before the last k integer digits.
    std::size_t split = integerEnd;
    int left = k;
    while (left > 0 && split >= 2) {
        split -= 2;
        if (IsFullWidthDigitAt(text, split)) --left;
    }
    std::string out = CloseGroup(text.substr(0, split), unit);
    out.append(text.substr(split));
    return out;
}

GenerationNode* NumberUnitAfter(GenerationNode* number) {
    if (number->categoryCode != kCatDECINUMBER) return nullptr;
    std::optional<std::string> key = EntryKeyOf(*number);
    if (!key || key->find_first_of("-/") != std::string::npos) return nullptr;
    // The next node: the next sibling (of the nearest ancestor that has one),
    // then down its first children; passed-over nodes are skipped whole.
    GenerationNode* node = number;
    for (;;) {
        while (node != nullptr && node->nextSibling == nullptr) node = Parent(node);
        if (node == nullptr) return nullptr;
        node = node->nextSibling;
        while (!IsPassedOverCategory(node->categoryCode) && node->firstChild != nullptr) node = node->firstChild;
        if (!IsPassedOverCategory(node->categoryCode)) break;
    }
    if (!node->entryPair) return nullptr;
    std::string_view name = CategoryNameOf(node->categoryCode);
    if (!name.empty() && name.front() == '#') name.remove_prefix(1);
    bool unit = name == "NUMBER1000" || name == "NUMBER_MILLION" || name == "NUMBER_BILLION" || name == "NUMBER_TRILLION";
    return unit || !WordUnitName(*node).empty() ? node : nullptr;
}

void ConvertNumberUnits(GenerationNode* number, GenerationNode* unit) {
    std::optional<std::string> key = EntryKeyOf(*number);
    if (!key || key->size() > 20) return;
    std::string text;
    if (number->text) {
        const std::string& old = *number->text;
        for (std::size_t i = 0; i < old.size();) {
            std::size_t length = SjisCharLength(old, i);
            std::string_view c(old.data() + i, length);
            if (c != "," && c != "\x81\x41") text.append(c);  // "、"
            i += length;
        }
    }
    std::string_view name = WordUnitName(*unit);
    if (name.empty()) name = CategoryNameOf(unit->categoryCode);
    if (!name.empty() && name.front() == '#') name.remove_prefix(1);
    static constexpr std::string_view kCho = "\x92\x9b";   // 兆
    static constexpr std::string_view kOku = "\x89\xad";   // 億
    static constexpr std::string_view kMan = "\x96\x9c";   // 万
    static constexpr std::string_view kSen = "\x90\xe7";   // 千
    if (name == "NUMBER1000") {
        text = InsertUnit(text, 9, kCho);
        text = InsertUnit(text, 5, kOku);
        text = InsertUnit(text, 1, kMan);
        text = InsertUnit(text, 0, kSen);
    } else if (name == "NUMBER_MILLION") {
        text = ScaleDigits(*key, 2);
        text = InsertUnit(text, 8, kCho);
        text = InsertUnit(text, 4, kOku);
        text = InsertUnit(text, 0, kMan);
    } else if (name == "NUMBER_BILLION") {
        text = ScaleDigits(*key, 1);
        text = InsertUnit(text, 4, kCho);
        text = InsertUnit(text, 0, kOku);
    } else if (name == "NUMBER_TRILLION") {
        text = InsertUnit(ScaleDigits(*key, 0), 0, kCho);
    } else {
        return;
    }
    SetBufferText(number->text, text);
    SetBufferText(unit->text, "");
}

namespace {

// The node after this one when the tree is read from the top: its first child, else the next
// sibling of it or of its nearest ancestor that has one.
GenerationNode* NextInPreorder(GenerationNode* node) {
    if (node->firstChild != nullptr) return node->firstChild;
    while (node != nullptr && node->nextSibling == nullptr) node = Parent(node);
    return node != nullptr ? node->nextSibling : nullptr;
}

}  // namespace

void FoldNumberWords(GenerationNode* root) {
    GenerationNode* node = root;
    while (node != nullptr) {
        GenerationNode* unit = NumberUnitAfter(node);
        if (unit != nullptr && !WordUnitName(*unit).empty()) {
            ConvertNumberUnits(node, unit);
            // The digits now say the whole number: the rules count it as they count any other.
            unit->text.reset();
            unit->entryPair.reset();
            unit->categoryCode = kCatGONE;
            // The unit was the noun (1.2 million, $4 billion): no noun phrase is left to count.
            for (GenerationNode* phrase = Parent(unit);
                 phrase != nullptr && phrase->categoryCode == kCatNP && phrase->firstChild != nullptr &&
                 phrase->firstChild->nextSibling == nullptr;
                 phrase = Parent(phrase))
                phrase->categoryCode = kCatGONE;
        }
        node = NextInPreorder(node);
    }
}

void ApplyNumberUnits(GenerationNode* root) {
    GenerationNode* node = root;
    while (node != nullptr) {
        if (GenerationNode* unit = NumberUnitAfter(node)) ConvertNumberUnits(node, unit);
        node = NextInPreorder(node);
    }
}

}  // namespace mv
