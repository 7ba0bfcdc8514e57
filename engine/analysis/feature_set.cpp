/*
 * Packs grammatical features into strings of 16-bit words, tests those strings against a grammar's
 * constraints and computes the strings of new constituents. A string opens with a header of three
 * four-bit segment types, and segment lengths come from the type table, so header and words have
 * to be written together. From dictionary texts the path is FromTexts, then Store, which hands
 * back an offset into a cell's bytes. For a grammar rule, Run fills three vectors from the
 * daughters' strings, and FromVectors merges them with the rule's output constraints into a new
 * string. Free-value names live in one locked registry for the process, while parsed texts are
 * kept per thread.
 */
#include "engine/analysis/feature_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/analysis/feature_text.h"
#include "engine/base/diagnostic_text_buffers.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/translator/analysis_services.h"

namespace mv {

namespace {

// Bit 0 of a segment is the top bit of its first word; shifting this mask right by n selects bit n
// of a word.
constexpr std::uint16_t kTopBit = 0x8000;
// In bytes. It stays far enough below 0xFFFF that a string of kFeatureStringMaxWords (50 bytes)
// begun just under the limit still ends within 16-bit offsets.
constexpr std::size_t kStoreLimit = 65000;
constexpr char kBadFreeValue[] = "<<FreeFeaturesBadValue>>";

// The tables are read here directly rather than through the exported
// functions, which the compiler cannot inline in a shared library.
int WordsOfType(int type) { return feature_tables::kFeatureSegmentTypes[type & 15].words; }

// The header holds segment 0 in its top four bits and segment 2 in bits 7 to 4; the lowest four
// bits carry no type. A header of 0x3F20 gives types 3, 15 and 2. Type 0 means the segment is
// absent, which is also the answer for no string or a segment outside 0 to 2.
int TypeOfSegment(const std::uint16_t* string, int segment) {
    if (string == nullptr || segment < 0 || segment > 2) return 0;
    return (string[0] >> (12 - 4 * segment)) & 15;
}

// The string must not be null. For an absent segment the result points at whatever follows, so
// callers check the type before reading words.
const std::uint16_t* SegmentAt(const std::uint16_t* string, int segment) {
    const std::uint16_t* at = string + 1;
    for (int k = 0; k < segment; ++k) at += WordsOfType(TypeOfSegment(string, k));
    return at;
}

int RecordCount() { return feature_tables::kFeatureRecordCount; }
const FeatureRecord& RecordAt(int index) { return feature_tables::kFeatureRecords[index]; }

// Reads `width` bits at `position` of a segment, most significant first.
unsigned ReadBits(const std::uint16_t* words, int wordCount, int position, int width) {
    // Bits past the last word read as 0. A field may cross words: position 14 with width 3 takes
    // the two lowest bits of word 0 and the top bit of word 1.
    unsigned value = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = position + i;
        value <<= 1;
        if (bit / 16 < wordCount && (words[bit / 16] & (kTopBit >> (bit % 16))) != 0) value |= 1;
    }
    return value;
}

// Clears bits as well as setting them, so a field can be overwritten without zeroing it first.
// Writing value 2 with width 2 at position 15 sets the lowest bit of word 0 and clears the top bit
// of word 1. Bits beyond the segment are dropped.
void WriteBits(std::uint16_t* words, int wordCount, int position, int width, unsigned value) {
    for (int i = 0; i < width; ++i) {
        const int bit = position + i;
        if (bit / 16 >= wordCount) return;
        const std::uint16_t mask = kTopBit >> (bit % 16);
        if ((value >> (width - 1 - i)) & 1)
            words[bit / 16] |= mask;
        else
            words[bit / 16] &= static_cast<std::uint16_t>(~mask);
    }
}

// Constraint words of an index (slots of four words); null for index 0.
const std::uint16_t* ConstraintAt(const GrammarTables& grammar, std::uint16_t index) {
    if (index == 0) return nullptr;
    const std::size_t at = std::size_t{index} * 4;
    // An index past the table gives null too, which callers treat the same as no constraint.
    if (at >= grammar.constraints.size()) return nullptr;
    return grammar.constraints.data() + at;
}

// The constraint's first word holds its segment type in the low byte, 0x100 when required masks
// follow and 0x200 when forbidden masks follow. Required masks come first, so the forbidden ones
// start right after the flags word when there are none.
bool TestSegment(const std::uint16_t* constraint, int type, const std::uint16_t* segment, bool full) {
    const std::uint16_t flags = constraint[0];
    const std::uint16_t* masks = constraint + 1;
    if (type == kFreeValueSegmentType) {
        // A free value is one id, so the full test wants it equal. Against a union of ids only a
        // bit test is possible, and passing means no more than a possible match: ids 5 and 10
        // unite to 15, which also passes for 7.
        if (full) return segment[0] == masks[0];
        return (segment[0] & masks[0]) == masks[0];
    }
    const int words = WordsOfType(flags & 0xFF);
    const int own = WordsOfType(type);
    const std::uint16_t* required = (flags & 0x100) ? masks : nullptr;
    const std::uint16_t* forbidden = (flags & 0x200) ? masks + (required ? words : 0) : nullptr;
    // Only words that both the string's type and the constraint's type have are compared; a word
    // that one side lacks cannot fail the test.
    for (int w = 0; w < own; ++w) {
        const std::uint16_t have = segment[w];
        if (required != nullptr && w < words && (have & required[w]) != required[w]) return false;
        // Forbidden masks count in the full test alone. In a union a forbidden bit may come from
        // one string while another lacks it, so rejecting here would lose valid members.
        if (full && forbidden != nullptr && w < words && (have & forbidden[w]) != 0) return false;
    }
    return true;
}

bool TestAll(const GrammarTables& grammar, const std::uint16_t constraints[3], const std::uint16_t* string,
             bool full) {
    // Many rules constrain a daughter not at all.
    if ((constraints[0] | constraints[1] | constraints[2]) == 0) return true;
    if (string == nullptr) return false;
    // The segments in turn, each found from the one before rather than from the start.
    const std::uint16_t* segment = string + 1;
    for (int k = 0; k < 3; ++k) {
        const int type = TypeOfSegment(string, k);
        // An absent segment has no words to test.
        if (constraints[k] != 0 && type != 0) {
            const std::uint16_t* constraint = ConstraintAt(grammar, constraints[k]);
            if (constraint != nullptr && !TestSegment(constraint, type, segment, full)) return false;
        }
        // The step uses the string's own type even where nothing was tested; without it the next
        // constraint would be held against the wrong words.
        segment += WordsOfType(type);
    }
    return true;
}

}  // namespace

const FeatureSegmentType& FeatureSegmentTypeOf(int type) { return feature_tables::kFeatureSegmentTypes[type & 15]; }
const FeatureRecord& FeatureRecordAt(int index) { return feature_tables::kFeatureRecords[index]; }
int FeatureRecordCount() { return feature_tables::kFeatureRecordCount; }

// Categories below kFirstGrammarCategory index the static table directly, so they must not be
// negative. Higher ones need the grammar, and without it every segment counts as absent.
int SegmentTypeOfCategory(int category, int segment, const GrammarTables* grammar) {
    if (segment < 0 || segment > 2) return 0;
    if (category < kFirstGrammarCategory) {
        // The name-pattern table read once into one row per part of speech.
        static const std::vector<std::array<std::uint8_t, 3>> table = [] {
            std::vector<std::array<std::uint8_t, 3>> rows(kFirstGrammarCategory);
            for (int c = 0; c < kFirstGrammarCategory; ++c)
                for (int k = 0; k < 3; ++k)
                    rows[c][k] = static_cast<std::uint8_t>(FeatureText::SegmentTypeOfCategory(c, k));
            return rows;
        }();
        return table[category][segment];
    }
    return grammar != nullptr ? grammar->SegmentTypeOf(category, segment) : 0;
}

FreeValueRegistry& FreeValueRegistry::Instance() {
    static FreeValueRegistry registry;
    return registry;
}

FreeValueRegistry::FreeValueRegistry() {
    // The bad value goes in first so that it owns id 0 and the built-in names count up from 1 in
    // table order. That order fixes their ids.
    names_.emplace_back(kBadFreeValue);
    ids_.emplace(kBadFreeValue, 0);
    for (int i = 0; i < feature_tables::kBuiltInFreeValueCount; ++i) IdOf(feature_tables::kBuiltInFreeValues[i]);
}

// An id is the name's index in names_, and entries are not removed, so an id already packed into a
// string keeps its meaning for the life of the process.
std::uint16_t FreeValueRegistry::IdOf(std::string_view name) {
    std::lock_guard hold(lock_);
    const std::string key(name);
    if (const auto found = ids_.find(key); found != ids_.end()) return found->second;
    // Checked before the cast, as the 65,537th name would otherwise wrap round to an id already
    // given.
    if (names_.size() > 0xFFFF) return 0;
    const auto id = static_cast<std::uint16_t>(names_.size());
    names_.push_back(key);
    ids_.emplace(key, id);
    return id;
}

// Returns a copy made under the lock, since another thread's IdOf may move the names when the
// vector grows.
std::string FreeValueRegistry::NameOf(std::uint16_t id) const {
    std::lock_guard hold(lock_);
    return id < names_.size() ? names_[id] : std::string();
}

namespace FeatureString {

// Counts words, not bytes: segments of 2, 1 and 0 words give 4 with the header.
int Length(const std::uint16_t* string) {
    if (string == nullptr) return 0;
    const std::uint16_t header = string[0];
    return 1 + WordsOfType(header >> 12) + WordsOfType((header >> 8) & 15) + WordsOfType((header >> 4) & 15);
}

int SegmentType(const std::uint16_t* string, int segment) { return TypeOfSegment(string, segment); }

const std::uint16_t* Segment(const std::uint16_t* string, int segment) { return SegmentAt(string, segment); }

namespace {

// ParseSegmentText, and whether every character was a legal value (an
// illegal one writes the diagnostic texts).
int ParseSegment(std::uint16_t* out, std::string_view text, int type, bool& legal) {
    const FeatureSegmentType& segmentType = FeatureSegmentTypeOf(type);
    // A lower-case first letter marks a whole word instead of one character per feature. The
    // segment is then a single word, the name's id, and a new name is registered on the way.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        out[0] = FreeValueRegistry::Instance().IdOf(text);
        return 1;
    }
    // A lone # stands for an empty segment text, so each feature below gets its default.
    if (text == "#") text = {};
    std::fill(out, out + segmentType.words, std::uint16_t{0});
    std::size_t position = 0;
    for (int k = 0; k < segmentType.features; ++k) {
        const FeatureRecord& record = FeatureRecordAt(segmentType.firstRecord + k);
        char ch = position < text.size() ? text[position] : '?';
        // A question mark, or a text that has run out, asks for the record's default, or '_' when
        // it has none. With three features and the text "A", the first is read from the text and
        // the other two take this path.
        if (ch == '?') ch = record.defaultValue != 0 ? record.defaultValue : '_';
        const FeatureValue* value = nullptr;
        for (int v = 0; v < record.valueCount; ++v)
            if (record.values[v].character == ch) {
                value = &record.values[v];
                break;
            }
        if (value != nullptr) {
            WriteBits(out, segmentType.words, record.firstBit, record.width, value->code);
        } else {
            // An illegal character leaves the feature's bits at 0 from the fill above, and parsing
            // goes on with the next feature. The message counts features from 1, and long texts
            // are cut to fit the buffers.
            const std::string shown(text);
            char message[400];
            std::snprintf(message, sizeof message, "string %s, char %d has illegal value %c for set %s",
                          shown.c_str(), k + 1, ch, segmentType.name);
            char shortForm[400];
            std::snprintf(shortForm, sizeof shortForm, "%s, %d, %c, %s", shown.c_str(), k + 1, ch, segmentType.name);
            SetDiagnosticTexts(message, shortForm);
            legal = false;
        }
        if (position < text.size()) ++position;
    }
    return segmentType.words;
}

bool ParseTexts(int category, const std::array<std::string_view, 3>& texts, FeatureWords& out, bool& legal) {
    out.fill(0);
    int position = 1;
    std::size_t next = 0;
    for (int k = 0; k < 3; ++k) {
        // The first empty text ends the string, so a text after it is ignored; segments are filled
        // from the front without gaps.
        if (next >= texts.size() || texts[next].empty()) break;
        // No grammar is passed, so a grammar phrase category has no segment types here and the
        // string comes out empty.
        const int type = SegmentTypeOfCategory(category, k);
        if (type == 0) break;
        position += ParseSegment(out.data() + position, texts[next], type, legal);
        out[0] = static_cast<std::uint16_t>(out[0] | (type << (12 - 4 * k)));
        ++next;
    }
    return out[0] != 0;
}

// Every reading of every cell is parsed from its texts, and the same few
// thousand code texts come back sentence after sentence: the strings already
// made are kept per thread (free-value ids never change once given). Texts
// with an illegal value are parsed each time, so that each use writes its
// diagnostic.
constexpr std::size_t kParsedTextsKept = 1 << 16;

}  // namespace

// The legality flag is dropped here; an illegal character shows only through the diagnostic texts.
int ParseSegmentText(std::uint16_t* out, std::string_view text, int type) {
    bool legal = true;
    return ParseSegment(out, text, type, legal);
}

bool FromTexts(int category, const std::array<std::string_view, 3>& texts, FeatureWords& out) {
    thread_local std::unordered_map<std::string, FeatureWords> parsed;
    thread_local std::string key;
    key.assign(reinterpret_cast<const char*>(&category), sizeof category);
    for (const std::string_view text : texts) {
        const std::size_t size = text.size();
        // Each text is preceded by its length, so that "ab", "c" and "a", "bc" make different keys
        // although their characters run together the same way.
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(text);
    }
    if (const auto found = parsed.find(key); found != parsed.end()) {
        out = found->second;
        return out[0] != 0;
    }
    bool legal = true;
    const bool has = ParseTexts(category, texts, out, legal);
    if (legal) {
        // A full cache is emptied at once instead of tracking which entries are old. Callers hold
        // copies, so nothing of theirs goes stale.
        if (parsed.size() >= kParsedTextsKept) parsed.clear();
        parsed.emplace(key, out);
    }
    return has;
}

// Growth moves the store, so pointers obtained from At are dead after a call while offsets stay
// good. The string passed in must lie outside this store, because the old buffer is freed before
// the string is copied.
std::uint16_t Store(const std::uint16_t* string, std::uint8_t*& store, std::uint16_t& capacity, std::uint16_t& used) {
    if (used >= kStoreLimit) throw HitLimitException();
    // Offset 0 means no string, so the first two bytes are given up. Starting at 2 and adding
    // whole words also keeps each offset even, as 16-bit reads need.
    if (used == 0) used = 2;
    const std::size_t size = 2 * static_cast<std::size_t>(Length(string));
    // An empty store given a 4-word string needs 2 + 8 bytes and gets 266. When 8 more bytes no
    // longer fit at 262 used, doubling wins and it grows to 532.
    if (std::size_t{used} + size > capacity) {
        // Doubling keeps a cell of many strings from copying its store again
        // for every few strings added.
        const std::size_t grown =
            std::min<std::size_t>(std::max<std::size_t>(size + used + 256, 2 * std::size_t{capacity}), 0xFFFF);
        // The size is capped at 0xFFFF because capacity is a 16-bit count, so the capped size is
        // checked against the need before anything is allocated.
        if (grown < std::size_t{used} + size) throw HitLimitException();
        // Only what is stored is ever read: the room after it is not cleared.
        auto* buffer = static_cast<std::uint8_t*>(std::malloc(grown));
        // Thrown before the old store is touched, so the caller's store, capacity and contents
        // survive a failed allocation.
        if (buffer == nullptr) throw std::bad_alloc();
        if (store != nullptr)
            std::memcpy(buffer, store, used);
        else
            std::memset(buffer, 0, used);
        // The store is malloc memory owned by the caller, and its final release has to be with
        // free as well.
        std::free(store);
        store = buffer;
        capacity = static_cast<std::uint16_t>(grown);
    }
    const std::uint16_t offset = used;
    std::memcpy(store + offset, string, size);
    used = static_cast<std::uint16_t>(used + size);
    return offset;
}

int Compare(const std::uint16_t* a, const std::uint16_t* b) {
    if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    // Equal headers mean equal segment types and so equal lengths, which is why the length of one
    // string is enough for both.
    const int length = Length(a);
    for (int w = 1; w < length; ++w)
        if (a[w] != b[w]) return a[w] < b[w] ? -1 : 1;
    return 0;
}

namespace {

// The character of a record's value in a segment's words: the first value with its code.
char ValueCharacter(const FeatureRecord& record, const std::uint16_t* words, int wordCount) {
    // When two values share a code the earlier one is shown, so the character can differ from the
    // one that was parsed.
    const unsigned code = ReadBits(words, wordCount, record.firstBit, record.width);
    for (int v = 0; v < record.valueCount; ++v)
        if (record.values[v].code == code) return record.values[v].character;
    return '_';
}

}  // namespace

std::string RenderSegment(const std::uint16_t* string, int segment) {
    const int type = SegmentType(string, segment);
    if (type == 0) return {};
    const std::uint16_t* words = Segment(string, segment);
    if (type == kFreeValueSegmentType) return FreeValueRegistry::Instance().NameOf(words[0]);
    const FeatureSegmentType& segmentType = FeatureSegmentTypeOf(type);
    std::string text;
    for (int k = 0; k < segmentType.features; ++k)
        text += ValueCharacter(FeatureRecordAt(segmentType.firstRecord + k), words, segmentType.words);
    return text;
}

char FeatureCharacter(const std::uint16_t* string, int segment, std::string_view name) {
    const int type = SegmentType(string, segment);
    // A free value holds an id, not feature bits, so no record can be read from it.
    if (type == 0 || type == kFreeValueSegmentType) return 0;
    const FeatureSegmentType& segmentType = FeatureSegmentTypeOf(type);
    for (int k = 0; k < segmentType.features; ++k) {
        const FeatureRecord& record = FeatureRecordAt(segmentType.firstRecord + k);
        if (record.name != nullptr && name == record.name)
            return ValueCharacter(record, Segment(string, segment), segmentType.words);
    }
    return 0;
}

NamedFeature::NamedFeature(std::string_view name) {
    for (int type = 0; type < static_cast<int>(records_.size()); ++type) {
        // The marker for a type without the feature. The search stops at the first record of that
        // name, as FeatureCharacter does, which keeps the two in agreement.
        records_[type] = -1;
        const FeatureSegmentType& segmentType = FeatureSegmentTypeOf(type);
        for (int k = 0; k < segmentType.features; ++k) {
            const FeatureRecord& record = FeatureRecordAt(segmentType.firstRecord + k);
            if (record.name != nullptr && name == record.name) {
                records_[type] = segmentType.firstRecord + k;
                break;
            }
        }
    }
}

char NamedFeature::Of(const std::uint16_t* string, int segment) const {
    const int type = SegmentType(string, segment);
    if (type == 0 || type == kFreeValueSegmentType) return 0;
    const int record = records_[type & 15];
    if (record < 0) return 0;
    return ValueCharacter(FeatureRecordAt(record), Segment(string, segment), FeatureSegmentTypeOf(type).words);
}

bool FromVectors(const FeatureVectors& vectors, const GrammarRule& rule, const GrammarTables& grammar,
                 FeatureWords& out) {
    out.fill(0);
    const std::uint16_t* output = rule.output;
    // No vector has a type and the rule adds nothing, so the constituent has no features and the
    // word-by-word work is skipped.
    if (vectors[0].type == 0 && vectors[1].type == 0 && vectors[2].type == 0 && output[0] == 0 && output[1] == 0 &&
        output[2] == 0)
        return false;
    int position = 1;
    std::uint16_t header = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint16_t* constraint = ConstraintAt(grammar, output[k]);
        int type = vectors[k].type & 15;
        // An output constraint decides the segment's type, even over the one the program produced;
        // the vector's words are then taken over under the new type.
        if (constraint != nullptr) type = constraint[0] & 0xFF & 15;
        const int words = WordsOfType(type);
        for (int w = 0; w < words; ++w) out[position + w] = vectors[k].words[w];
        if (constraint != nullptr && type != kFreeValueSegmentType) {
            const std::uint16_t* required = (constraint[0] & 0x100) ? constraint + 1 : nullptr;
            const std::uint16_t* forbidden = (constraint[0] & 0x200) ? constraint + 1 + (required ? words : 0) : nullptr;
            for (int w = 0; w < words; ++w) {
                if (required != nullptr) out[position + w] |= required[w];
                // Forbidden bits are cleared after the required ones are set, so a bit in both
                // masks ends up 0. A word 0x00F0 with required 0x0003 and forbidden 0x0010 becomes
                // 0x00E3.
                if (forbidden != nullptr) out[position + w] &= static_cast<std::uint16_t>(~forbidden[w]);
            }
        } else if (constraint != nullptr && (constraint[0] & 0x100) != 0) {
            // An id cannot be merged bit by bit, so a required free value replaces the one from
            // the vector.
            out[position] = constraint[1];
        }
        header = static_cast<std::uint16_t>(header | (type << (12 - 4 * k)));
        position += words;
    }
    out[0] = header;
    return header != 0;
}

}  // namespace FeatureString

namespace FeatureConstraint {

bool TestConstrained(const GrammarTables& grammar, const std::uint16_t constraints[3], const std::uint16_t* string,
                     bool full) {
    return TestAll(grammar, constraints, string, full);
}

}  // namespace FeatureConstraint

namespace FeatureProgram {

// Run steps over the operands with this count, so it has to match how the program words are laid
// out; a wrong count would make an operand run as an operation.
int OperandCount(std::uint16_t op) {
    const int operation = Operation(op);
    if (operation == 1) return 2;
    if (operation == 12) return 1;
    return 0;
}

// Works as a small machine with two registers, agreement and scratch. Kind 1 compares the
// daughters and fills a register, kinds 2 and 3 copy a segment of the first or second daughter
// into a vector, and kind 4 writes a register to a vector. A kind 4 word therefore relies on an
// earlier kind 1, whose result stays available for several writes. After a false return the
// vectors may be partly filled.
bool Run(FeatureVectors& vectors, const GrammarRule& rule, const GrammarTables& grammar, const std::uint16_t* first,
         const std::uint16_t* second) {
    vectors = {};
    FeatureVector scratch;
    unsigned agreement = 0;
    // firstOperation counts slots of four words but operationCount counts single words: 3 and 5
    // cover program words 12 to 16.
    const std::size_t begin = std::size_t{rule.firstOperation} * 4;
    const std::size_t end = std::min(begin + rule.operationCount, grammar.program.size());
    for (std::size_t at = begin; at < end;) {
        const std::uint16_t op = grammar.program[at];
        // The word 0x10A1, for instance, is kind 1, operation 1, with segment 1 of each daughter.
        const int operation = Operation(op);
        // An unknown operation ends the program without rejecting the rule; the vectors filled so
        // far stand.
        if (operation > 3) break;
        // Operands cut off by the end of the program read as 0.
        const std::uint16_t a = at + 1 < end ? grammar.program[at + 1] : 0;
        const std::uint16_t b = at + 2 < end ? grammar.program[at + 2] : 0;
        at += 1 + OperandCount(op);
        const int kind = Kind(op);
        if (kind == 1) {
            const int firstType = TypeOfSegment(first, FirstSegment(op));
            const int secondType = TypeOfSegment(second, SecondSegment(op));
            const std::uint16_t* x = first ? SegmentAt(first, FirstSegment(op)) : nullptr;
            const std::uint16_t* y = second ? SegmentAt(second, SecondSegment(op)) : nullptr;
            // Two-bit features are sets of allowed values, and the daughters agree when the sets
            // overlap: 3 and 2 leave 2, while 1 and 2 leave 0 and reject the rule. A missing or
            // free-value segment counts as 0, so it rejects too.
            if (operation == 1) {
                unsigned va = 0, vb = 0;
                if (x != nullptr && firstType != 0 && firstType != kFreeValueSegmentType && a < RecordCount())
                    va = ReadBits(x, WordsOfType(firstType), RecordAt(a).firstBit, 2);
                if (y != nullptr && secondType != 0 && secondType != kFreeValueSegmentType &&
                    b < RecordCount())
                    vb = ReadBits(y, WordsOfType(secondType), RecordAt(b).firstBit, 2);
                agreement = va & vb;
                if (agreement == 0) return false;
            } else if (operation == 2) {
                // Keeps the bits both segments share, under the first one's type: 0x00F0 and
                // 0x003C leave 0x0030. Words the second segment lacks become 0, and unequal free
                // values give id 0 without rejecting the rule.
                scratch = {};
                scratch.type = static_cast<std::uint16_t>(firstType);
                if (firstType == kFreeValueSegmentType) {
                    scratch.words[0] = (x && y && secondType == kFreeValueSegmentType && x[0] == y[0]) ? x[0] : 0;
                } else {
                    for (int w = 0; w < WordsOfType(firstType); ++w)
                        scratch.words[w] = static_cast<std::uint16_t>(x[w] & (w < WordsOfType(secondType) ? y[w] : 0));
                }
            } else if (operation == 3) {
                // Takes the first daughter's segment unchanged. For a free value the second
                // daughter must carry the same id, and here a mismatch does reject the rule.
                scratch = {};
                scratch.type = static_cast<std::uint16_t>(firstType);
                if (firstType == kFreeValueSegmentType) {
                    if (y == nullptr || secondType != kFreeValueSegmentType || x[0] != y[0]) return false;
                    scratch.words[0] = x[0];
                } else {
                    for (int w = 0; w < WordsOfType(firstType); ++w) scratch.words[w] = x[w];
                }
            }
        } else if (kind == 2 || kind == 3) {
            const std::uint16_t* daughter = kind == 2 ? first : second;
            // The two-bit field can hold 3, which the remainder folds back to vector 0 to stay
            // inside the array.
            FeatureVector& target = vectors[FirstSegment(op) % 3];
            // Emptied first, so copying an absent segment leaves type 0 and no words from an
            // earlier operation.
            target = {};
            const int type = TypeOfSegment(daughter, SecondSegment(op));
            if (daughter != nullptr && type != 0) {
                const std::uint16_t* words = SegmentAt(daughter, SecondSegment(op));
                target.type = static_cast<std::uint16_t>(type);
                for (int w = 0; w < WordsOfType(type); ++w) target.words[w] = words[w];
            }
        } else if (kind == 4) {
            FeatureVector& target = vectors[FirstSegment(op) % 3];
            if (operation == 1) {
                // Operand b names a category here, not a record; its segment type decides the
                // layout the agreement is written into.
                const int type = SegmentTypeOfCategory(b, FirstSegment(op), &grammar);
                // A target already of this type keeps its words, so an agreement can be added to a
                // copied segment or beside earlier ones. Another type's words would be misread
                // under the new layout and are cleared.
                if (target.type != type) {
                    target = {};
                    target.type = static_cast<std::uint16_t>(type);
                }
                if (type != 0 && type != kFreeValueSegmentType && a < RecordCount())
                    WriteBits(target.words.data(), WordsOfType(type), RecordAt(a).firstBit, 2, agreement & 3);
            } else {
                target = scratch;
            }
        }
    }
    return true;
}

}  // namespace FeatureProgram

}  // namespace mv
