/*
 * Turns kana into romaji one whole Shift-JIS character at a time and copies whatever has no row.
 * The table rows are folded once into an index by lead and trail byte, which RomajiOfKana reads
 * for each two-byte character. The optional position map grows in step with the output, one entry
 * per byte.
 */
#include "engine/generation/text/kana_romaji.h"

#include <array>

#include "engine/generation/text/kana_tables_data.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {
namespace {

// Per lead byte 0x81, 0x82, 0x83: the first row's romaji for each trail byte.
struct KanaIndex {
    std::array<std::array<const char*, 256>, 3> romaji{};

    KanaIndex() {
        // Katakana rows are spread over two lead bytes, so that table is passed twice and Add
        // skips the rows of other leads.
        Add(kana_data::kHiraganaRomaji, kana_data::kHiraganaRomajiCount, 0x82);
        Add(kana_data::kKatakanaRomaji, kana_data::kKatakanaRomajiCount, 0x81);
        Add(kana_data::kKatakanaRomaji, kana_data::kKatakanaRomajiCount, 0x83);
    }
    void Add(const kana_data::KanaRow* rows, int count, unsigned char lead) {
        for (int i = 0; i < count; ++i) {
            const auto* kana = reinterpret_cast<const unsigned char*>(rows[i].kana);
            if (kana[0] != lead) continue;
            const char*& slot = romaji[lead - 0x81][kana[1]];
            // The first row for a kana keeps the slot, so ウ stays "u" although a later row says
            // "wu".
            if (!slot) slot = rows[i].romaji;
        }
    }
};

const KanaIndex& Index() {
    static const KanaIndex index;
    return index;
}

}  // namespace

const char* RomajiOfKana(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0x83) return nullptr;
    return Index().romaji[lead - 0x81][trail];
}

std::string KanaToRomajiWithMap(std::string_view text, std::vector<std::uint16_t>* positions) {
    std::string out;
    out.reserve(text.size() * 2 + 1);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = SjisCharLength(text, pos);
        const std::size_t start = out.size();
        const char* romaji = n == 2 ? RomajiOfKana(static_cast<unsigned char>(text[pos]),
                                                   static_cast<unsigned char>(text[pos + 1]))
                                    : nullptr;
        if (romaji)
            out += romaji;
        else
            out.append(text.substr(pos, n));
        if (positions) {
            positions->push_back(static_cast<std::uint16_t>(pos));
            // The count needs at least one output byte per character, so a row's romaji must not
            // be empty. For キャ the entries are 0, 0 for "ki" and 2, 0 for "YA".
            positions->insert(positions->end(), out.size() - start - 1, 0);
        }
        pos += n;
    }
    return out;
}

RomajiWithMap KanaToRomaji(std::string_view text) {
    RomajiWithMap result;
    result.romaji = KanaToRomajiWithMap(text, &result.positions);
    return result;
}

}  // namespace mv
