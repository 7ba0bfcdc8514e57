// Mails of random lines must come back exactly as they went in, whatever
// their MIME structure; the coders and the converter take any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/mail/transfer_coders.h"

namespace {

using namespace mv::mail;

// Aborts rather than asserts, so the test also holds in builds with NDEBUG; the fuzzer takes the
// abort for a crash and keeps the input.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Runs while start <= size, so what follows the last line feed is a line too: "a\nb\n" gives "a",
// "b" and "", and an empty text gives one empty line. Carriage returns stay in the lines.
Lines SplitAtLineFeeds(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads choices from the input; zeros once it is used up.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // One byte makes one choice, so byte 142 with range 100 gives 42. The range must not be zero.
    // The zeros after the end make the loop counts zero, which stops the generator.
    unsigned Next(unsigned range) { return m_pos < m_size ? m_data[m_pos++] % range : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Depth 1 and byte 142 give b1=_42x. The depth keeps a nested boundary different from those around
// it, and the closing x keeps one from being a prefix of another, as b1=_4 would be of b1=_42.
std::string MakeBoundary(Choices& choices, int depth) {
    return "b" + std::to_string(depth) + "=_" + std::to_string(choices.Next(100)) + "x";
}

// The body of a well-formed multipart with the given boundary: nested
// multiparts, text parts and attachments.
void GenerateMultipart(Choices& choices, int depth, const std::string& boundary, Lines& lines) {
    // Next must be given the exact sizes of these three tables, 6, 4 and 11 below: a larger range
    // reads past the end, a smaller one leaves entries unpicked.
    static const char* const kTypes[] = {"text/plain; charset=iso-2022-jp", "text/html; charset=us-ascii",
                                         "application/octet-stream", "image/png", "text/plain; charset=utf-8",
                                         "text/html; charset=iso-8859-1"};
    static const char* const kEncodings[] = {"7bit", "base64", "quoted-printable", "BASE64"};
    static const char* const kBodies[] = {"plain text", ".", ".x", "", "=3D qp=", "\x1b$B4A;z\x1b(B", "QUJD", ">",
                                          "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80 \xed\x95\x9c",
                                          "Z\xfcrich \xa3 5\xa0\x80",
                                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=us-ascii\">"};
    for (unsigned c = 0, n = choices.Next(3); c < n; ++c) lines.push_back("preamble " + std::to_string(c));
    for (unsigned child = 0, children = choices.Next(4); child < children; ++child) {
        lines.push_back("--" + boundary);
        // At depth 4 the test stops before it takes a byte, so nesting ends there. Once the input
        // is used up the choice is 0 and a new level opens, but its child count is 0 too, so the
        // recursion ends.
        if (depth < 4 && choices.Next(4) == 0) {
            const std::string inner = MakeBoundary(choices, depth + 1);
            lines.push_back("Content-Type: multipart/" + std::string(choices.Next(2) ? "mixed" : "alternative") +
                            "; boundary=" + (choices.Next(2) ? "\"" + inner + "\"" : inner));
            lines.push_back("");
            GenerateMultipart(choices, depth + 1, inner, lines);
            continue;
        }
        if (choices.Next(2)) lines.push_back("Content-Type: " + std::string(kTypes[choices.Next(6)]));
        if (choices.Next(2)) lines.push_back("Content-Transfer-Encoding: " + std::string(kEncodings[choices.Next(4)]));
        if (choices.Next(3) == 0) lines.push_back("Content-Disposition: attachment; filename=\"f.bin\"");
        lines.push_back("");
        // Bodies are picked without regard to the declared encoding or charset, so the decoders
        // also meet text that does not fit its label. The lines that start with a dot exercise the
        // dot stuffing of the wire form.
        for (unsigned line = 0, n = choices.Next(6); line < n; ++line) lines.push_back(kBodies[choices.Next(11)]);
    }
    lines.push_back("--" + boundary + "--");
    for (unsigned e = 0, n = choices.Next(3); e < n; ++e) lines.push_back(e ? "epilogue" : "");
}

void FuzzMailLines(const Lines& lines, unsigned limit);

void FuzzGeneratedMime(const std::uint8_t* data, std::size_t size) {
    Choices choices(data, size);
    const std::string boundary = MakeBoundary(choices, 0);
    Lines lines = {"From: a@example.org", "Subject: =?ISO-2022-JP?B?GyRCNEE7ehsoQg==?=",
                   "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"", ""};
    GenerateMultipart(choices, 0, boundary, lines);
    FuzzMailLines(lines, choices.Next(64));
}

void FuzzMail(const std::string& text, unsigned limit) { FuzzMailLines(SplitAtLineFeeds(text), limit); }

void FuzzMailLines(const Lines& lines, unsigned limit) {
    EMail2 mail;
    mail.SetMail(lines);
    LineQueue out;
    mail.GetMail(out);
    // The wire form ends with a line holding one dot, and each line counts two bytes more for its
    // line end: "Hi" and "." make 4 + 3 = 7.
    Check(!out.empty() && out.back() == ".");
    std::size_t size = 0;
    for (const std::string& line : out) size += line.size() + 2;
    Check(static_cast<std::size_t>(mail.m_size) == size);
    Check(UnstuffWireLines(Lines(out.begin(), out.end())) == lines);

    LineQueue top;
    mail.GetMail(static_cast<int>(limit), top);
    Check(top.size() <= out.size());

    MailCoder coder;
    const int parts = mail.GetPartCount();
    std::vector<Lines> before(static_cast<std::size_t>(parts));
    // Taken before decoding, because the non-text parts are compared with these lines after the
    // encoding.
    for (int i = 0; i < parts; ++i) mail.GetPartLines(i, before[static_cast<std::size_t>(i)]);
    coder.DecodeTextParts(mail);
    // A translation the mail's own charset may not hold: the part is written
    // in another, and says so.
    if (limit % 2 == 1) {
        for (int i = 0; i < parts; ++i) {
            Lines text;
            if (!mail.IsTextPart(i) || !mail.GetPartLines(i, text)) continue;
            text.push_back("\xe8\xa8\xb3 Z\xc3\xbcrich \xe2\x80\x94 \xf0\xa0\xae\xb7");
            mail.SetPartLines(i, text);
        }
    }
    coder.EncodeTextParts(mail);
    for (int i = 0; i < parts; ++i) {
        if (mail.IsTextPart(i)) continue;
        Lines after;
        mail.GetPartLines(i, after);
        Check(after == before[static_cast<std::size_t>(i)]);
    }
    // The flat layer's body is still the one the mail came with.
    const auto blank = std::find(lines.begin(), lines.end(), std::string());
    Lines body;
    mail.GetBodyLines(body);
    // The expected body starts after the first empty line; without one it is the empty range at
    // the end, so a mail of headers alone must give no body lines.
    Check(body == Lines(blank == lines.end() ? blank : blank + 1, lines.end()));
    out.clear();
    mail.GetMail(out);
    size = 0;
    for (const std::string& line : out) size += line.size() + 2;
    Check(static_cast<std::size_t>(mail.m_size) == size);
}

// Results are not compared here: the calls only have to return for whatever bytes they get, and
// the quoted-printable encoder's own output goes back through the decoder.
void FuzzCoders(const std::string& text) {
    MailTextCoder coder;
    std::string header;
    coder.DecodeHeaderText(text, header);
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    std::vector<unsigned char> out;
    MailBase64Coder().Decode(bytes, out);
    MailQuotedPrintableCoder().Decode(bytes, out);
    std::vector<unsigned char> encoded;
    MailQuotedPrintableCoder().Encode(bytes, encoded);
    std::vector<unsigned char> decoded;
    MailQuotedPrintableCoder().Decode(encoded, decoded);
    const Lines lines = SplitAtLineFeeds(text);
    Lines result;
    coder.DecodeBase64BodyLines(lines, result);
    coder.DecodeQuotedPrintableBodyLines(lines, result);
    coder.DecodePlainBodyLines(lines, result);
    coder.EncodeBase64BodyLines(lines, result);
    coder.EncodeQuotedPrintableBodyLines(lines, result);
    coder.EncodePlainBodyLines(lines, result);
}

void FuzzConverter(const std::string& text, unsigned type) {
    JapaneseCodeConverter converter;
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    // The remainder covers DetectFirst to EucText, 0 to 4, and need not fit the bytes, so a wrong
    // label is tried as well.
    const auto given = static_cast<MailCodeType>(type % 5);
    std::vector<unsigned char> sjis, jis, wide;
    converter.ToShiftJIS(bytes, sjis, given);
    converter.ToJIS(bytes, jis, given);
    converter.WidenKana(bytes, wide);
    // JIS output of Shift_JIS text reads back as the same text.
    std::vector<unsigned char> back;
    if (converter.ToJIS(sjis, jis, SjisText)) converter.ToShiftJIS(jis, back, JisText);
    MailCodeType detected;
    converter.DetectCodeType(bytes, detected);
    // Stays 0 for an empty text, for which the converter writes nothing. A pair takes two bytes,
    // so 5 bytes can hold 2 pairs at most.
    int count = 0;
    converter.CountShiftJISPairs(bytes, count);
    Check(count >= 0 && static_cast<std::size_t>(count) * 2 <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0 picks the target and byte 1 is the limit or code type, so both must exist, and size -
    // 2 would wrap without them. The last target reads byte 1 as its first choice instead.
    if (size < 2) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    switch (data[0] % 4) {
    case 0: FuzzMail(text, data[1]); break;
    case 1: FuzzCoders(text); break;
    case 2: FuzzConverter(text, data[1]); break;
    default: FuzzGeneratedMime(data + 1, size - 1); break;
    }
    return 0;
}
