/*
 * Turns feature texts into semantic records and looks up atom codes by name. ParseSemanticSlots
 * cuts the text into words and hands them to a SlotReader, where a selector word picks the record
 * that the following atoms and literals fill. Once the words are used up, a text that named a
 * subject gets its first record widened by AddDospeakToHumanSubject. The constant noun records go
 * through the same parser once and are then shared.
 */
#include "engine/dictionary/semantic_features.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/base/narrow_string_utils.h"
#include "engine/dictionary/entry_feature_tables_data.h"

namespace mv {

std::span<const char* const> SemanticAtomTable() {
    return {feature_data::kSemanticAtoms, static_cast<std::size_t>(feature_data::kSemanticAtomCount)};
}

int SemanticAtomCode(std::string_view name) {
    // The keys are views into the table's own strings, so the table has to outlive the map.
    // emplace keeps the first code when a name occurs twice.
    static const std::unordered_map<std::string_view, int> codes = [] {
        std::unordered_map<std::string_view, int> map;
        std::span<const char* const> table = SemanticAtomTable();
        // Position 0 is a placeholder, never an atom a text can name.
        for (std::size_t code = 1; code < table.size(); ++code) map.emplace(table[code], static_cast<int>(code));
        return map;
    }();
    auto found = codes.find(name);
    return found == codes.end() ? 0 : found->second;
}

namespace {

constexpr std::uint8_t kNounBits = 0x03;
constexpr std::uint8_t kArgumentBit = 0x04;

// Where the words of the text go while it is read.
struct SlotReader {
    SemanticSlot* records;
    SemanticSlot* current;
    int atomCount = 0;
    int wordCount = 0;
    bool subject = false;

    // Choosing a record again restarts its lists: the next atom overwrites the first one, so "SUBJ
    // human SUBJ food" keeps only food, while the flag bits add up.
    void Select(int record, std::uint8_t bits) {
        records[record].flags |= bits;
        current = &records[record];
        atomCount = 0;
        wordCount = 0;
    }

    void AddLiteral(const std::string& word) {
        if (wordCount >= SemanticSlot::kWordCount) return;
        // The quotes around the word are not part of it.
        std::string literal = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string();
        // A word slot has 12 bytes: a leading '!', ten more bytes and the NUL just fill it, and a
        // plain word is held to the same ten.
        std::size_t keep = literal.starts_with('!') ? 11 : 10;
        if (literal.size() > keep) literal.resize(keep);
        char* slot = current->words[wordCount];
        std::memcpy(slot, literal.data(), literal.size());
        slot[literal.size()] = '\0';
        if (++wordCount < SemanticSlot::kWordCount) current->words[wordCount][0] = '\0';
    }

    void AddAtom(std::string_view name) {
        bool excluded = false;
        if (name.starts_with('+')) {
            name.remove_prefix(1);
        } else if (name.starts_with('-')) {
            name.remove_prefix(1);
            excluded = true;
        }
        int code = SemanticAtomCode(name);
        if (code == 0 || atomCount >= SemanticSlot::kAtomCount) return;
        // "+human" and "human" both store 198, "-human" stores -198.
        current->atoms[atomCount] = static_cast<std::int16_t>(excluded ? -code : code);
        // A full list of ten carries no end mark.
        if (++atomCount < SemanticSlot::kAtomCount) current->atoms[atomCount] = 0;
    }
};

}  // namespace

SemanticSlot* ParseSemanticSlots(SemanticSlot (&records)[4], const char* text) {
    for (SemanticSlot& record : records) record.Clear();
    if (text == nullptr) return records;

    // Words ahead of the first selector land in record 0 without setting a flag.
    SlotReader reader{records, &records[0]};
    const char* cursor = text;
    for (std::string word = NextWord(cursor); !word.empty(); word = NextWord(cursor)) {
        if (word == "N") {
            reader.Select(0, kNounBits);
        } else if (word == "SUBJ") {
            reader.Select(0, kArgumentBit);
            reader.subject = true;
        } else if (word == "OBJ1") {
            reader.Select(1, kArgumentBit);
        } else if (word == "OBJ2") {
            reader.Select(2, kArgumentBit);
        } else if (word.starts_with('"')) {
            reader.AddLiteral(word);
        } else {
            reader.AddAtom(word);
        }
    }
    // Done after the loop because human may stand anywhere among the subject's atoms and the added
    // atom needs the end of the finished list.
    if (reader.subject) AddDospeakToHumanSubject(records[0]);
    return records;
}

void AddDospeakToHumanSubject(SemanticSlot& record) {
    int count = 0;
    while (count < SemanticSlot::kAtomCount && record.atoms[count] != 0) ++count;
    // The match is on 198 itself, so an excluded human (-198) stays as it is. {198, 5} becomes
    // {151, 5, 198}; with ten atoms in use human is replaced and not added again.
    std::int16_t* human = std::find(record.atoms, record.atoms + count, kHumanAtom);
    // Only a subject that may be human also speaks.
    if (human == record.atoms + count) return;
    *human = kDospeakAtom;
    if (count == SemanticSlot::kAtomCount) return;
    record.atoms[count] = kHumanAtom;
    if (count + 1 < SemanticSlot::kAtomCount) record.atoms[count + 1] = 0;
}

bool SemanticSlotsAreEmpty(const SemanticSlot (&records)[3]) {
    return std::all_of(std::begin(records), std::end(records), [](const SemanticSlot& r) { return r.IsEmpty(); });
}

SemanticSlot* CopySemanticSlots(SemanticSlot (&destination)[3], const SemanticSlot (&source)[3]) {
    bool noun = (source[0].flags & 0x01) != 0;
    for (int i = 0; i < 3; ++i) {
        if (i == 0 || !noun) {
            destination[i].Assign(source[i]);
        } else {
            destination[i].Clear();
        }
    }
    return destination;
}

namespace {

struct ConstantSlots {
    SemanticSlot records[3];

    explicit ConstantSlots(const char* text) {
        // The parser needs four records while callers take three; no selector picks the fourth, so
        // it is just cleared.
        SemanticSlot parsed[4];
        ParseSemanticSlots(parsed, text);
        const SemanticSlot first[3] = {parsed[0], parsed[1], parsed[2]};
        CopySemanticSlots(records, first);
    }
};

}  // namespace

const SemanticSlot* NounSemanticSlots() {
    static const ConstantSlots slots("N");
    return slots.records;
}

const SemanticSlot* ProperNounSemanticSlots() {
    static const ConstantSlots slots("N townname personname product");
    return slots.records;
}

}  // namespace mv
