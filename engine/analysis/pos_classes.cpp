/*
 * Answers which word classes a part-of-speech code belongs to. IsPOSCodeInClass searches the
 * sorted table of a class and then falls back on the spelling of the code's name. GrossPOSOfCode
 * walks an ordered rule list built on both means and returns the first broad class that fits.
 */
#include "engine/analysis/pos_classes.h"

#include <cstring>

#include "engine/analysis/pos_names.h"
#include "engine/analysis/pos_tables_data.h"

namespace mv {
namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The name begins with the prefix and the next two characters are digits.
bool PrefixAndTwoDigits(const char* name, const char* prefix) {
    if (!StartsWith(name, prefix)) return false;
    const char* rest = name + std::strlen(prefix);
    // If the name ends right after the prefix, the first test fails on the terminator and the
    // second character is not read.
    return IsAsciiDigit(rest[0]) && IsAsciiDigit(rest[1]);
}

bool IsVerbByName(const char* name) {
    return PrefixAndTwoDigits(name, "VI") || PrefixAndTwoDigits(name, "VT");
}

bool IsAdjectiveByName(const char* name) {
    return PrefixAndTwoDigits(name, "ADJ") || PrefixAndTwoDigits(name, "HOWADJ") ||
           PrefixAndTwoDigits(name, "HOW2ADJ");
}

// Adds members to a few classes by name alone, beside their table rows; other classes have no such
// rule.
bool MatchesClassNameRule(int posClass, const char* name) {
    switch (posClass) {
        case 14:
        case 19: return IsVerbByName(name);
        case 15: return IsAdjectiveByName(name);
        case 37: return StartsWith(name, "AUX");
        case 38: return StartsWith(name, "CONJ");
        default: return false;
    }
}

struct GrossRule {
    std::int16_t posClass;
    const char* prefix;  // null: the row has no prefix
};

// Order matters. ADJUNCT must stand before ADJ, as it also begins with ADJ and would otherwise
// count as an adjective. Its row returns kGrossNone and so ends the search.
constexpr GrossRule kGrossRules[] = {
    {kGrossNoun, nullptr},
    {kGrossVerb, nullptr},
    {kGrossNone, "ADJUNCT"},
    {kGrossAdjective, "ADJ"},
    {kGrossAuxiliary, "AUX"},
    {kGrossPrepositionalPhrase, nullptr},
    {kGrossAdverb, "ADV"},
    {kGrossPreposition, "PREP"},
    {kGrossConjunction, "CONJ"},
    {kGrossInterjection, "INTERJ"},
};

}  // namespace

// With restrict set, a matching row must have attribute zero, or a nonzero one if
// restrictToFlagged is set. The search needs rows sorted by code and, within a code, zero
// attributes first.
bool IsPOSCodeInClass(int posClass, int code, bool restrict, bool restrictToFlagged) {
    if (code < 0 || code >= kFirstPhraseCategoryCode) return false;
    if (posClass < 0 || posClass >= pos_data::kPOSClassCount) return false;
    const pos_data::POSClass& table = pos_data::kPOSClasses[posClass];
    int low = 0;
    int high = table.count;
    while (low < high) {
        int middle = (low + high) / 2;
        const pos_data::POSClassRow& row = table.rows[middle];
        if (row.code == code) {
            if (!restrict) return true;
            if (!restrictToFlagged) {
                if (row.attribute == 0) return true;
                // The code matches but the attribute does not, so the search goes on among its
                // neighbours: to the left for zero, to the right for nonzero. With attributes 0,
                // 0, 1 and a flagged row wanted, it tests the middle row, then the last.
                high = middle;
            } else {
                if (row.attribute != 0) return true;
                low = middle + 1;
            }
        } else if (code < row.code) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // The name rule is tried whenever the table gave no hit, and it does not look at the restrict
    // arguments.
    const char* name = POSName(code);
    return name != nullptr && MatchesClassNameRule(posClass, name);
}

std::int16_t GrossPOSOfCode(int code) {
    const char* name = POSName(code);
    for (const GrossRule& rule : kGrossRules) {
        // Within a row the prefix is tested before the class table. A null name skips the prefix
        // tests but not the tables.
        if (rule.prefix != nullptr && name != nullptr && StartsWith(name, rule.prefix)) return rule.posClass;
        if (rule.posClass != kGrossNone && IsPOSCodeInClass(rule.posClass, code)) return rule.posClass;
    }
    // Numbered verb and adjective names that no row caught are settled here, for example VT
    // followed by two digits.
    if (name != nullptr) {
        if (IsVerbByName(name)) return kGrossVerb;
        if (IsAdjectiveByName(name)) return kGrossAdjective;
    }
    return kGrossNone;
}

}  // namespace mv
