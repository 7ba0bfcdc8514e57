// The Japanese mapper over 4 MB pages in EUC-JP and ISO-2022-JP, written
// in 32 KB pieces and read back in 16 KB pieces as the page decoding does,
// beside glibc iconv converting the same bytes to Shift_JIS.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>

#include <string>
#include <vector>

#include "webproxy/page/charset_mapper.h"

namespace {

// Measures how many page bytes per second two converters take in, for a page of 8-bit kanji and
// for one that switches sets with escape sequences. Map and Iconv each build the page once and
// convert all of it in every iteration with a new converter, so no shift state passes from one
// iteration to the next. Output overwrites one buffer and only its length is summed, reported as
// out_bytes for one page.
constexpr std::size_t kPageSize = 4 * 1024 * 1024;
constexpr std::size_t kWrite = 32 * 1024;
constexpr std::size_t kRead = 16 * 1024;

// Markup and English words between runs of level-1 kanji.
std::string MakePage(bool sevenBit) {
    std::string page = "<html><head><title>bench</title></head><body>\n";
    unsigned code = 0;
    for (int line = 0; page.size() < kPageSize; ++line) {
        page += "<p>Line " + std::to_string(line) + ": ";
        if (sevenBit) page += "\x1b$B";
        for (int k = 0; k < 24; ++k, ++code) {
            // Rows run from 0x30 to 0x4E and cells from 0x21 to 0x7E. Character 94 has row 0x31
            // and cell 0x21, and after 31 * 94 = 2914 characters the sequence starts over.
            const unsigned row = 0x30 + code / 94 % 0x1F;
            const unsigned cell = 0x21 + code % 94;
            // EUC-JP is the same row and cell with the high bit set: 0x30 0x21 becomes 0xB0 0xA1.
            const unsigned high = sevenBit ? 0 : 0x80;
            page += static_cast<char>(row | high);
            page += static_cast<char>(cell | high);
        }
        // Switches back to ASCII; without it the markup that follows would be read as pairs of
        // kanji bytes.
        if (sevenBit) page += "\x1b(B";
        page += " and some text.</p>\n";
    }
    return page;
}

void Map(benchmark::State& state, bool sevenBit) {
    const std::string page = MakePage(sevenBit);
    std::vector<char> out(kRead);
    std::size_t produced = 0;
    for (auto _ : state) {
        mv::page::CharsetMapper2SJIS mapper;
        produced = 0;
        for (std::size_t at = 0; at < page.size(); at += kWrite) {
            mapper.Write(page.data() + at, std::min(kWrite, page.size() - at));
            while (std::size_t count = mapper.Read(out.data(), out.size())) produced += count;
        }
        // A 32 KB piece can end inside a character, so the end of input is announced and the
        // mapper drained once more before the count is final.
        mapper.NoMoreInput();
        while (std::size_t count = mapper.Read(out.data(), out.size())) produced += count;
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["out_bytes"] = static_cast<double>(produced);
}

void Iconv(benchmark::State& state, const char* from) {
    const std::string page = MakePage(std::string(from) == "ISO-2022-JP");
    std::vector<char> out(2 * kWrite);
    std::size_t produced = 0;
    for (auto _ : state) {
        // The descriptor keeps the shift state between calls, so an escape sequence in one piece
        // still holds in the next.
        iconv_t cd = iconv_open("SHIFT_JIS", from);
        produced = 0;
        // Bytes iconv left unread at the end of a piece, such as the first half of a kanji, which
        // go in front of the next piece.
        std::string carry;
        for (std::size_t at = 0; at < page.size(); at += kWrite) {
            std::string in = carry + page.substr(at, kWrite);
            char* inPtr = in.data();
            std::size_t inLeft = in.size();
            while (inLeft > 0) {
                char* outPtr = out.data();
                std::size_t outLeft = out.size();
                const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
                produced += out.size() - outLeft;
                // E2BIG only means that the output buffer is full, so the loop goes on with the
                // rest of the input. EINVAL, a character cut off at the end, leaves the loop and
                // its bytes go to carry.
                if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
            }
            carry.assign(inPtr, inLeft);
        }
        iconv_close(cd);
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["out_bytes"] = static_cast<double>(produced);
}

void BM_MapperEucJp(benchmark::State& state) { Map(state, false); }
void BM_MapperIso2022Jp(benchmark::State& state) { Map(state, true); }
void BM_IconvEucJp(benchmark::State& state) { Iconv(state, "EUC-JP"); }
void BM_IconvIso2022Jp(benchmark::State& state) { Iconv(state, "ISO-2022-JP"); }

BENCHMARK(BM_MapperEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapperIso2022Jp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvIso2022Jp)->Unit(benchmark::kMillisecond);

}  // namespace
