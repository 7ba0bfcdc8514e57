// A 1 MB mail (100 KB of ISO-2022-JP text, a 900 KB base64 attachment)
// parsed, its text decoded and encoded again, and written back.
#include <benchmark/benchmark.h>

#include <string>

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/mail/transfer_coders.h"

namespace {

using namespace mv::mail;

// Builds the mail as lines without their CRLF; sizes therefore add 2 per line. The empty strings
// matter: they end each header block, and the closing boundary needs its two trailing hyphens.
Lines MakeMail() {
    Lines lines = {"From: a@example.org", "Subject: bench", "MIME-Version: 1.0",
                   "Content-Type: multipart/mixed; boundary=\"BENCH\"", "", "--BENCH",
                   "Content-Type: text/plain; charset=iso-2022-jp", "Content-Transfer-Encoding: 7bit", ""};
    // Each line: an ASCII run and a kanji run in 7-bit JIS.
    const std::string jisLine = "Meeting notes \x1b$B2q5D$NFbMF$G$9!#K\\F|$O@2$l$G$9!#\x1b(B 2026";
    std::size_t text = 0;
    while (text < 100 * 1024) {
        lines.push_back(jisLine);
        text += jisLine.size() + 2;
    }
    lines.insert(lines.end(), {"", "--BENCH", "Content-Type: application/octet-stream",
                               "Content-Transfer-Encoding: base64",
                               "Content-Disposition: attachment; filename=\"data.bin\"", ""});
    // Base64 turns 3 bytes into 4 characters, so 691,200 bytes become 921,600 characters, which is
    // 900 KB. The size divides by 3, so no padding is needed.
    std::vector<unsigned char> binary(900 * 1024 / 4 * 3);
    // A fixed multiplicative pattern, the same on every run: byte 0 is 0, byte 1 is 187.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    std::vector<unsigned char> encoded;
    MailBase64Coder().Encode(binary, encoded);
    // MIME allows at most 76 characters on an encoded line; std::min shortens the last slice to
    // what remains.
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        lines.emplace_back(encoded.begin() + static_cast<std::ptrdiff_t>(i),
                           encoded.begin() + static_cast<std::ptrdiff_t>(std::min(encoded.size(), i + 76)));
    lines.insert(lines.end(), {"", "--BENCH--", ""});
    return lines;
}

void BM_MailRoundTrip(benchmark::State& state) {
    const Lines lines = MakeMail();
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size() + 2;
    for (auto _ : state) {
        // Decoding and encoding work on the mail object itself, so each pass parses a fresh one
        // from the untouched lines.
        EMail2 mail;
        mail.SetMail(lines);
        MailCoder coder;
        coder.DecodeTextParts(mail);
        coder.EncodeTextParts(mail);
        LineQueue out;
        mail.GetMail(out);
        benchmark::DoNotOptimize(out.size());
    }
    // Counts the input size once per pass, though the text is converted both ways.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MailRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
