/*
 * Turns a dictionary held in memory into the bytes of one compiled file, in format 4.0 or 5.0. The
 * writer goes over the same source three times: it checks the values, plans an offset for every
 * block, then fills a buffer. Planning comes first because records point forward and at each
 * other. Texts are gathered during planning and follow the last record, so their offsets stay
 * relative until all records are placed. The last pass must meet only texts that planning has
 * added, because the buffer is sized from them.
 */
#include "data/dictcompiler/compiled_dictionary_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>

#include "engine/dictionary/compiled_format.h"
#include "engine/dictionary/sjis_compare.h"

namespace mv::dictcompiler {
namespace {

// Offsets share their 32-bit words with counts and flags from bit 25 up, so a larger offset would
// run into those.
constexpr std::uint32_t kMaxOffset = kOffsetMask;
// Five fixed words and two optional ones, 20 + 8 bytes. The room is kept even when the optional
// words are absent.
constexpr std::size_t kFinePOSRecordSize = 28;
constexpr std::size_t kSlotsSize = 3 * sizeof(SemanticSlot);

void Invalid(const std::string& what) { throw std::invalid_argument("compiled dictionary: " + what); }

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint32_t Align4(std::uint64_t value) { return static_cast<std::uint32_t>((value + 3) & ~std::uint64_t{3}); }

// Texts are stored once each, after every record.
class StringArea {
public:
    // Gives the text's offset within the area, the earlier one if the text is already there.
    // Adding "ab", "c" and "ab" gives 0, 3 and 0, with a size of 5. A NUL inside a text is refused
    // because NUL ends a stored text.
    std::uint32_t Add(const std::string& text) {
        if (text.find('\0') != std::string::npos) Invalid("a text holds a NUL byte");
        auto [it, added] = offsets_.emplace(text, size_);
        if (added) {
            // Map nodes never move, so the address of the key stays valid while more texts are
            // added.
            order_.push_back(&it->first);
            size_ += text.size() + 1;
        }
        return it->second;
    }
    std::uint64_t Size() const { return size_; }
    const std::vector<const std::string*>& Order() const { return order_; }

private:
    std::map<std::string, std::uint32_t> offsets_;
    std::vector<const std::string*> order_;
    std::uint64_t size_ = 0;
};

// Offsets planned for one translation. A 0 in `slots` or `domains` means there is none; no block
// can start at 0, since the header lies there.
struct ParaphrasePlan {
    std::uint32_t record = 0;
    std::uint32_t slots = 0;
    std::uint32_t domains = 0;
    std::uint32_t text = 0;       // relative to the string area
    std::uint32_t caseFrame = 0;  // relative to the string area
};

// Offsets planned for one reading. As above, 0 stands for an absent block, and EmitFinePOS sets
// its flag bits from that.
struct FinePOSPlan {
    std::uint32_t record = 0;
    std::uint32_t codes = 0;
    std::uint32_t tags = 0;
    std::uint32_t paraphraseArray = 0;
    std::uint32_t base = 0;      // record of the base form, for an inflected form
    std::uint32_t nextForm = 0;  // next inflected form of the chain, or 0
    std::vector<ParaphrasePlan> paraphrases;
};

// Runs parallel to the source: the same indexes find an entry or reading there and its plan here.
struct EntryPlan {
    std::uint32_t record = 0;
    std::uint32_t finePOSArray = 0;
    std::uint32_t headword = 0;  // relative to the string area
    std::vector<FinePOSPlan> finePOSes;
};

// Good for one Write: the planning state only grows, and the result is moved out. It keeps a
// reference to the source, which must outlive it.
class Writer {
public:
    Writer(const DictionarySource& source, CompiledFormat format) : source_(source), is50_(format == CompiledFormat::k50) {}

    std::string Write() {
        Validate();
        Plan();
        Emit();
        return std::move(out_);
    }

private:
    // ---- checks ----

    void Validate() {
        // The limits follow from how Emit splits the count. Format 5.0 has 7 low bits plus a high
        // part of up to 7, so 7 * 128 + 127 = 1023. Format 4.0 has 7 bits and a flag worth 127, so
        // 127 + 127 = 254.
        const std::size_t maxFinePOSes = is50_ ? 1023 : 254;
        for (const EntrySource& entry : source_.entries) {
            if (entry.finePOSes.size() > maxFinePOSes) Invalid("too many readings for \"" + entry.headword + "\"");
            for (const FinePOSSource& fp : entry.finePOSes) {
                // The checks that follow keep each value inside its bit field, since Emit shifts
                // values into shared words without masking them. The code has 15 bits, because the
                // number of translations starts at bit 15.
                if (fp.posCode < 0 || fp.posCode > 0x7FFF) Invalid("part-of-speech code out of range");
                if (fp.priority < 0 || fp.priority > 7) Invalid("priority out of range");
                // The tag block begins with its count in a single byte.
                if (fp.domainTags.size() > 255) Invalid("more than 255 domain tags");
                if (fp.paraphrases.size() > 63) Invalid("more than 63 translations");
                if (!is50_ && fp.cannotBeginAndEndSentence) Invalid("format 4.0 has no begin-and-end flag");
                for (const std::string& code : fp.grammarCodes) {
                    if (code.size() > 100 || code.find('\0') != std::string::npos) Invalid("grammar code too long");
                }
                if (fp.baseForm) {
                    const FinePOSRef& ref = *fp.baseForm;
                    // Plan and this check index the source with the reference, so it has to be in
                    // range first.
                    if (ref.entry >= source_.entries.size() ||
                        ref.finePOS >= source_.entries[ref.entry].finePOSes.size()) {
                        Invalid("base form out of range");
                    }
                    const FinePOSSource& base = source_.entries[ref.entry].finePOSes[ref.finePOS];
                    // Keeps every chain one level deep: forms hang directly on a base that is not
                    // a form. This also refuses a form that names itself.
                    if (base.baseForm) Invalid("a base form is itself inflected");
                    // An inflected form's record holds its base where the translation array would
                    // otherwise be, so translations of its own could not be found.
                    if (!fp.paraphrases.empty() || !fp.domainTags.empty()) {
                        Invalid("an inflected form keeps no translations or domain tags of its own");
                    }
                }
                for (const ParaphraseSource& pp : fp.paraphrases) {
                    // Nine bits, 16 to 24, of the translation's last fixed word; the usage
                    // condition has the two above them.
                    if (pp.conjugationClass < 0 || pp.conjugationClass > 511) Invalid("conjugation class out of range");
                    if (pp.usageCondition < 0 || pp.usageCondition > 3) Invalid("usage condition out of range");
                    // Format 4.0 stores two domain words and uses 26 bits of the second: 32 + 26 =
                    // 58.
                    if (!is50_ && pp.domains && (pp.domains->words[1] >> 26 || pp.domains->words[2])) {
                        Invalid("format 4.0 keeps domains 1-58 only");
                    }
                }
            }
        }
        if (!is50_ && (source_.domains.words[1] >> 26 || source_.domains.words[2])) {
            Invalid("format 4.0 keeps domains 1-58 only");
        }
    }

    // ---- layout: tables first, then records, then every text ----

    std::uint32_t Take(std::uint64_t size) {
        // Reserves `size` bytes and moves on to the next multiple of 4, so each block starts
        // aligned. At cursor 100, taking 7 returns 100 and leaves 108. Taking 0 returns an offset
        // that the next block gets too.
        std::uint32_t at = cursor_;
        cursor_ = Align4(std::uint64_t{cursor_} + size);
        if (cursor_ > kMaxOffset) Invalid("the file would pass 32 MiB");
        return at;
    }

    // Must match what EmitGrammarCodes writes. Short blocks are 3 * 25 bytes and long 4.0 blocks 3
    // * 49. A long 5.0 block is a marker byte, the texts and three NULs: lengths 30, 5 and 0 take
    // 1 + 35 + 3 = 39.
    std::uint64_t GrammarBlockSize(const FinePOSSource& fp) const {
        const auto& codes = fp.grammarCodes;
        if (is50_) {
            if (UsesShortFields(fp)) return 75;
            return 1 + codes[0].size() + codes[1].size() + codes[2].size() + 3;
        }
        return UsesShortFields(fp) ? 75 : 147;
    }

    // Decides the layout for both planning and writing, so that the reserved size and the written
    // bytes agree.
    bool UsesShortFields(const FinePOSSource& fp) const {
        bool fit = std::all_of(fp.grammarCodes.begin(), fp.grammarCodes.end(),
                               [](const std::string& code) { return code.size() <= 24; });
        // A first byte of 0xFF marks the long 5.0 layout, so a code beginning with it cannot be
        // stored in short fields.
        if (is50_) return fit && (fp.grammarCodes[0].empty() || static_cast<unsigned char>(fp.grammarCodes[0][0]) != 0xFF);
        // The older reader takes the short layout only when the third field
        // begins with four underscores.
        return fit && fp.grammarCodes[2].compare(0, 4, "____") == 0;
    }

    // Gives every block its place without writing a byte. The order of the calls to Take is the
    // order of the blocks in the file.
    void Plan() {
        const std::size_t entryCount = source_.entries.size();
        cursor_ = Align4(is50_ ? Format50::kHeaderSize : Format40::kHeaderSize);
        // One word more than there are entries, for the zero that closes the list.
        entryList_ = Take((entryCount + 1) * 4);
        entryColumn_ = Take(entryCount * 4);
        headwordColumn_ = Take(entryCount * 4);
        grammaticalForms_ = Take(source_.grammaticalFormWords.size() * 4);
        // Without the table idiomTable_ stays 0, and the header then carries that 0.
        if (source_.hasIdiomTable) {
            idiomTable_ = Take(8 * kIdiomKindCount);
            for (int kind = 0; kind < kIdiomKindCount; ++kind) idiomItems_[kind] = Take(source_.idioms[kind].size() * 8);
        }

        entries_.resize(entryCount);
        // All entry records lie in one run, ahead of the blocks that belong to single entries.
        for (std::size_t e = 0; e < entryCount; ++e) entries_[e].record = Take(8);
        for (std::size_t e = 0; e < entryCount; ++e) {
            const EntrySource& entry = source_.entries[e];
            EntryPlan& plan = entries_[e];
            plan.headword = strings_.Add(entry.headword);
            plan.finePOSArray = Take(entry.finePOSes.size() * 4);
            plan.finePOSes.resize(entry.finePOSes.size());
            for (std::size_t f = 0; f < entry.finePOSes.size(); ++f) {
                const FinePOSSource& fp = entry.finePOSes[f];
                FinePOSPlan& fpPlan = plan.finePOSes[f];
                fpPlan.record = Take(kFinePOSRecordSize);
                // Readings of one kind share their grammar-code block.
                auto [block, added] = codeBlocks_.try_emplace(fp.grammarCodes, 0);
                // Only the first reading with these three codes reserves a block. The size depends
                // on nothing but the codes and the format, so it fits every later sharer.
                if (added) block->second = Take(GrammarBlockSize(fp));
                fpPlan.codes = block->second;
                // One count byte, then six bytes per tag: four for the domain and two for the
                // value.
                if (!fp.domainTags.empty()) fpPlan.tags = Take(1 + 6 * fp.domainTags.size());
                fpPlan.paraphraseArray = Take(fp.paraphrases.size() * 4);
                for (const ParaphraseSource& pp : fp.paraphrases) {
                    ParaphrasePlan ppPlan;
                    // Counts the optional parts, each of which adds one word to the record. With
                    // two of them present, the record takes 16 + 8 = 24 bytes.
                    int optional = pp.semanticSlots.has_value() + pp.caseFrameRules.has_value() + pp.domains.has_value();
                    ppPlan.record = Take(16 + 4 * optional);
                    if (pp.semanticSlots) ppPlan.slots = Take(kSlotsSize);
                    if (pp.domains) ppPlan.domains = Take(is50_ ? 12 : 8);
                    ppPlan.text = strings_.Add(pp.translation);
                    if (pp.caseFrameRules) ppPlan.caseFrame = strings_.Add(*pp.caseFrameRules);
                    fpPlan.paraphrases.push_back(ppPlan);
                }
            }
        }
        // Inflected forms chain from their base form in source order.
        std::map<std::pair<std::size_t, std::size_t>, std::uint32_t*> chainEnd;
        // Needs a pass of its own: a form may come before its base in the source, and both records
        // must have their offsets by now.
        for (std::size_t e = 0; e < entryCount; ++e) {
            for (std::size_t f = 0; f < source_.entries[e].finePOSes.size(); ++f) {
                const auto& base = source_.entries[e].finePOSes[f].baseForm;
                if (!base) continue;
                FinePOSPlan& basePlan = entries_[base->entry].finePOSes[base->finePOS];
                FinePOSPlan& plan = entries_[e].finePOSes[f];
                plan.base = basePlan.record;
                auto key = std::make_pair(base->entry, base->finePOS);
                // Points at the field that the next form's offset goes into. For base B with forms
                // X and Y, B leads to X, X to Y, and Y keeps 0. The plans are not resized any
                // more, so the pointers stay valid.
                std::uint32_t*& end = chainEnd[key];
                if (end == nullptr) end = &basePlan.nextForm;
                *end = plan.record;
                end = &plan.nextForm;
            }
        }
        // The tables' texts have to be in the area before its size is used; writing looks them up
        // again.
        for (const std::string& word : source_.grammaticalFormWords) strings_.Add(word);
        for (const auto& list : source_.idioms) {
            for (const IdiomRecord& idiom : list) strings_.Add(idiom.text);
        }
        // From here the relative text offsets can be turned into file offsets, so nothing may be
        // taken after this.
        stringBase_ = cursor_;
        if (std::uint64_t{stringBase_} + strings_.Size() > kMaxOffset) Invalid("the file would pass 32 MiB");
    }

    // ---- bytes ----

    void Put32(std::uint64_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void Put16(std::uint64_t at, std::uint16_t value) {
        out_[at] = static_cast<char>(value & 0xFF);
        out_[at + 1] = static_cast<char>(value >> 8);
    }
    // Copies no terminator. The NUL after a text comes from the zeros that Emit fills the buffer
    // with.
    void PutBytes(std::uint64_t at, const void* data, std::size_t size) { std::memcpy(&out_[at], data, size); }
    std::uint32_t StringAt(std::uint32_t relative) const { return stringBase_ + relative; }
    // Only for texts that Plan has added: a new one would get an offset beyond the end of the
    // buffer.
    std::uint32_t StringOf(const std::string& text) { return StringAt(strings_.Add(text)); }

    // Writes 12 bytes for 5.0 and 8 for 4.0, the same sizes that Plan reserves for a translation's
    // domains.
    void PutDomains(std::uint64_t at, const DomainSet& domains) {
        if (is50_) {
            for (int i = 0; i < 3; ++i) Put32(at + 4 * i, domains.words[i]);
        } else {
            Put32(at, domains.words[0]);
            Put32(at + 4, domains.words[1]);
        }
    }

    void EmitHeader() {
        const char* text = is50_ ? Format50::kFormatText : Format40::kFormatText;
        PutBytes(0, text, std::strlen(text));
        using namespace compiled_header;
        Put32(kMagic, is50_ ? Format50::kMagic : Format40::kMagic);
        Put16(kNumber, source_.number);
        Put32(kEntryList, entryList_);
        Put32(kEntryCount, static_cast<std::uint32_t>(source_.entries.size()));
        Put32(kEntryColumn, entryColumn_);
        Put32(kRowCount, static_cast<std::uint32_t>(source_.entries.size()));
        Put32(kIdiomTable, idiomTable_);
        Put32(kHeadwordColumn, headwordColumn_);
        Put32(kGrammaticalForms, grammaticalForms_);
        Put32(kGrammaticalFormCount, static_cast<std::uint32_t>(source_.grammaticalFormWords.size()));
        PutDomains(kDomains, source_.domains);
    }

    void EmitTables() {
        const std::size_t count = source_.entries.size();
        // This list keeps the source order; the two columns below follow the sorted order.
        for (std::size_t e = 0; e < count; ++e) Put32(entryList_ + 4 * e, entries_[e].record);
        Put32(entryList_ + 4 * count, 0);

        // The index is sorted by headword as the reader compares them; entries
        // that share a headword keep their own order.
        std::vector<std::size_t> rows(count);
        // Row numbers are sorted rather than entries, so both columns can be filled from one
        // order. If entry 1 sorts before entry 0, the rows are 1, 0 and each column begins with
        // entry 1.
        std::iota(rows.begin(), rows.end(), std::size_t{0});
        std::stable_sort(rows.begin(), rows.end(), [this](std::size_t a, std::size_t b) {
            return StrICmpSJIS(source_.entries[a].headword.c_str(), source_.entries[b].headword.c_str()) < 0;
        });
        for (std::size_t r = 0; r < count; ++r) {
            Put32(entryColumn_ + 4 * r, entries_[rows[r]].record);
            Put32(headwordColumn_ + 4 * r, StringAt(entries_[rows[r]].headword));
        }

        std::vector<std::string> words = source_.grammaticalFormWords;
        std::stable_sort(words.begin(), words.end(),
                         [](const std::string& a, const std::string& b) { return StrICmpSJIS(a.c_str(), b.c_str()) < 0; });
        // Sorting changes only the order of the words, so each one is still found in the area.
        for (std::size_t i = 0; i < words.size(); ++i) Put32(grammaticalForms_ + 4 * i, StringOf(words[i]));

        if (source_.hasIdiomTable) {
            for (int kind = 0; kind < kIdiomKindCount; ++kind) {
                const auto& list = source_.idioms[kind];
                Put32(idiomTable_ + 8 * kind, idiomItems_[kind]);
                // An empty list still has an offset, but one shared with whatever follows, so only
                // the count tells that it is empty.
                Put32(idiomTable_ + 8 * kind + 4, static_cast<std::uint32_t>(list.size()));
                for (std::size_t i = 0; i < list.size(); ++i) {
                    Put32(idiomItems_[kind] + 8 * i, StringOf(list[i].text));
                    Put32(idiomItems_[kind] + 8 * i + 4, static_cast<std::uint32_t>(list[i].value));
                }
            }
        }
    }

    void EmitGrammarCodes(const FinePOSSource& fp, std::uint32_t at) {
        if (UsesShortFields(fp)) {
            // At most 24 bytes go into each 25-byte field, so at least one zero remains to end the
            // text.
            for (int i = 0; i < 3; ++i) PutBytes(at + 25 * i, fp.grammarCodes[i].data(), fp.grammarCodes[i].size());
        } else if (is50_) {
            out_[at] = static_cast<char>(0xFF);
            std::uint64_t cursor = at + 1;
            for (const std::string& code : fp.grammarCodes) {
                PutBytes(cursor, code.data(), code.size());
                // The extra step leaves one zero byte between the codes.
                cursor += code.size() + 1;
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                // Validate lets codes through up to 100 bytes, which suits the long 5.0 layout. A
                // 4.0 field has 49 bytes, one of them for the NUL.
                if (fp.grammarCodes[i].size() > 48) Invalid("grammar code too long for format 4.0");
                PutBytes(at + 49 * i, fp.grammarCodes[i].data(), fp.grammarCodes[i].size());
            }
        }
    }

    void EmitFinePOS(const EntryPlan& entryPlan, const FinePOSSource& fp, const FinePOSPlan& plan) {
        const std::uint32_t at = plan.record;
        // The entry's offset fills the low 25 bits, the priority bits 25 to 27, and the four flags
        // the bits above. Priority 5 adds 0x0A000000.
        std::uint32_t word0 = entryPlan.record | (static_cast<std::uint32_t>(fp.priority) << 25) |
                              (std::uint32_t{fp.flagA} << 28) | (std::uint32_t{fp.flagB} << 29) |
                              (std::uint32_t{fp.hidden} << 30) | (std::uint32_t{fp.domainOnly} << 31);
        Put32(at, word0);
        // The cast keeps a negative weight from spreading into the upper half: -1 is stored as
        // 0x0000FFFF.
        Put32(at + 4, static_cast<std::uint16_t>(fp.weight));

        // The begin and end bits are the same in both formats; the other three positions depend on
        // the format.
        int cannotBegin = Format50::kCannotBeginBit, cannotEnd = Format50::kCannotEndBit;
        int hasNext = is50_ ? Format50::kHasNextFormBit : Format40::kHasNextFormBit;
        int inflected = is50_ ? Format50::kIsInflectedBit : Format40::kIsInflectedBit;
        int hasTags = is50_ ? Format50::kHasDomainTagsBit : Format40::kHasDomainTagsBit;
        std::uint32_t word2 = plan.codes | (std::uint32_t{fp.cannotBeginSentence} << cannotBegin) |
                              (std::uint32_t{fp.cannotEndSentence} << cannotEnd);
        if (is50_ && fp.cannotBeginAndEndSentence) word2 |= 1u << Format50::kBeginAndEndBit;
        if (plan.nextForm != 0) word2 |= 1u << hasNext;
        if (fp.baseForm) word2 |= 1u << inflected;
        if (plan.tags != 0) word2 |= 1u << hasTags;
        Put32(at + 8, word2);
        // The count sits above the 15-bit code: code 3 with two translations gives 0x00010003.
        Put32(at + 12, static_cast<std::uint32_t>(fp.posCode) | (static_cast<std::uint32_t>(fp.paraphrases.size()) << 15));
        // One word with two uses. The inflected bit in the word before last tells whether it leads
        // to the base form or to the translations.
        Put32(at + 16, fp.baseForm ? plan.base : plan.paraphraseArray);
        // The optional words are packed. Without tags the next form moves up to offset 20, so a
        // reader needs the tag bit to know which word it has.
        std::uint32_t extra = at + 20;
        if (plan.tags != 0) {
            Put32(extra, plan.tags);
            extra += 4;
        }
        if (plan.nextForm != 0) Put32(extra, plan.nextForm);

        // Readings that share a block each write it again, with the same bytes.
        EmitGrammarCodes(fp, plan.codes);
        if (plan.tags != 0) {
            out_[plan.tags] = static_cast<char>(fp.domainTags.size());
            for (std::size_t i = 0; i < fp.domainTags.size(); ++i) {
                // Tags follow the count byte without padding, so the second one starts 7 bytes
                // into the block.
                Put32(plan.tags + 1 + 6 * i, static_cast<std::uint32_t>(fp.domainTags[i].domain));
                Put16(plan.tags + 1 + 6 * i + 4, static_cast<std::uint16_t>(fp.domainTags[i].value));
            }
        }
        for (std::size_t p = 0; p < fp.paraphrases.size(); ++p) {
            Put32(plan.paraphraseArray + 4 * p, plan.paraphrases[p].record);
            EmitParaphrase(fp.paraphrases[p], plan.paraphrases[p], plan.record);
        }
    }

    // `owner` is the record of the reading this translation belongs to, which gives a way back
    // from the translation.
    void EmitParaphrase(const ParaphraseSource& pp, const ParaphrasePlan& plan, std::uint32_t owner) {
        const std::uint32_t at = plan.record;
        Put32(at, static_cast<std::uint32_t>(pp.key));
        Put32(at + 4, owner);
        // The text's offset leaves bits 25 to 27 free to tell which optional words follow the
        // record.
        std::uint32_t word2 = StringAt(plan.text);
        if (pp.semanticSlots) word2 |= 1u << 25;
        if (pp.caseFrameRules) word2 |= 1u << 26;
        if (pp.domains) word2 |= 1u << 27;
        Put32(at + 8, word2);
        // Weight in bits 0 to 15, conjugation class in 16 to 24, usage condition in 25 and 26, and
        // the domain flag in 27.
        Put32(at + 12, static_cast<std::uint16_t>(pp.weight) | (static_cast<std::uint32_t>(pp.conjugationClass) << 16) |
                           (static_cast<std::uint32_t>(pp.usageCondition) << 25) | (std::uint32_t{pp.domainOnly} << 27));
        // The order is fixed: slots, case frame, domains, with no gap for an absent one. With only
        // the last two present, they stand at offsets 16 and 20.
        std::uint32_t optional = at + 16;
        if (pp.semanticSlots) {
            Put32(optional, plan.slots);
            optional += 4;
            // The slots are copied as they lie in memory, so a change to SemanticSlot also changes
            // the file's layout.
            PutBytes(plan.slots, pp.semanticSlots->data(), kSlotsSize);
        }
        if (pp.caseFrameRules) {
            Put32(optional, StringAt(plan.caseFrame));
            optional += 4;
        }
        if (pp.domains) {
            Put32(optional, plan.domains);
            PutDomains(plan.domains, *pp.domains);
        }
    }

    void Emit() {
        // The zero fill is part of the format: it supplies padding, the ends of texts and codes,
        // and the absent optional words.
        out_.assign(stringBase_ + strings_.Size(), '\0');
        EmitHeader();
        EmitTables();
        for (std::size_t e = 0; e < source_.entries.size(); ++e) {
            const EntrySource& entry = source_.entries[e];
            const EntryPlan& plan = entries_[e];
            const std::uint32_t count = static_cast<std::uint32_t>(entry.finePOSes.size());
            std::uint32_t word0 = StringAt(plan.headword);
            std::uint32_t word1 = plan.finePOSArray;
            if (is50_) {
                // Format 5.0 splits the count: 300 readings put 2 here and 44 in the next word,
                // and 2 * 128 + 44 = 300.
                word0 |= (count / 128) << 25;
                word1 |= (count % 128) << 25;
            } else if (count > 127) {
                // Format 4.0 has only a flag that stands for 127 more: 200 readings set it and
                // store 73.
                word0 |= 1u << 25;
                word1 |= (count - 127) << 25;
            } else {
                word1 |= count << 25;
            }
            Put32(plan.record, word0);
            Put32(plan.record + 4, word1);
            for (std::size_t f = 0; f < count; ++f) {
                Put32(plan.finePOSArray + 4 * f, plan.finePOSes[f].record);
                EmitFinePOS(plan, entry.finePOSes[f], plan.finePOSes[f]);
            }
        }
        for (const std::string* text : strings_.Order()) {
            PutBytes(StringOf(*text), text->data(), text->size());
        }
    }

    // Held by reference and read again in every pass, so it must not change while Write runs.
    const DictionarySource& source_;
    const bool is50_;
    std::string out_;
    std::uint32_t cursor_ = 0;
    std::uint32_t entryList_ = 0;
    std::uint32_t entryColumn_ = 0;
    std::uint32_t headwordColumn_ = 0;
    std::uint32_t grammaticalForms_ = 0;
    std::uint32_t idiomTable_ = 0;
    std::array<std::uint32_t, kIdiomKindCount> idiomItems_{};
    std::vector<EntryPlan> entries_;
    // Keyed by all three codes together; readings that differ in one of them get separate blocks.
    std::map<std::array<std::string, 3>, std::uint32_t> codeBlocks_;
    StringArea strings_;
    std::uint32_t stringBase_ = 0;
};

}  // namespace

std::string WriteCompiledDictionary(const DictionarySource& source, CompiledFormat format) {
    return Writer(source, format).Write();
}

void WriteCompiledDictionaryFile(const DictionarySource& source, const std::string& path, CompiledFormat format) {
    // The bytes are complete before the file is opened, so a source that is refused leaves an
    // existing file as it was.
    std::string bytes = WriteCompiledDictionary(source, format);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the check has to come after it to notice a write that
    // fails only then.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace mv::dictcompiler
