#pragma once
// Reads a fetched page's body, finds its character set (the HTTP header,
// then a META declaration, then the bytes: UTF-8, the Japanese codes, or the
// Western code page for bytes no Japanese code can hold) and hands out
// its text as UTF-16, piece by piece. EUC-JP and 7-bit JIS pages go
// through the Japanese mapper; every other code page is converted directly.
// No character is ever split between two pieces.

#include <cstddef>
#include <cstdint>
#include <string>

#include "webproxy/page/charset_mapper.h"

namespace mv::page {

// The body bytes of a fetched response.
class PageBodySource {
public:
    virtual ~PageBodySource() = default;
    // Bytes that can be read at once without waiting (0 at the end).
    virtual std::int64_t Remaining() = 0;
    // Up to `maximum` bytes, waiting for some; 0 only at the end.
    virtual std::size_t Read(char* buffer, std::size_t maximum) = 0;
};

// Told the page's code page each time it is decided.
class CodePageNotifier {
public:
    virtual void SetCodePage(int codePage) = 0;

protected:
    ~CodePageNotifier() = default;
};

class PageTextDecoder {
public:
    enum Mode : int { ModeDirect = 0, ModeMapper = 1, ModeUndecided = 2 };

    static constexpr std::size_t kReadSize = 32768;
    static constexpr std::size_t kMapperReadSize = 16384;
    // An unfinished tag waits for its ">" only this long while the charset
    // is unknown; then its bytes count as text.
    static constexpr std::size_t kLongestHeldTag = 4096;

    PageTextDecoder(PageBodySource* source, CodePageNotifier* listener) : source_(source), listener_(listener) {}
    PageTextDecoder(const PageTextDecoder&) = delete;
    PageTextDecoder& operator=(const PageTextDecoder&) = delete;

    // The next piece of text; empty only once the body is exhausted.
    std::u16string ReadText();

    // The header's charset: set the code page, then mark it known.
    void SetCodePage(int codePage) { codePage_ = codePage; }
    void MarkCodePageKnown();

    int CodePage() const { return codePage_; }
    bool CodePageKnown() const { return codePageKnown_; }
    Mode DecodingMode() const { return mode_; }
    std::uint64_t BytesRead() const { return bytesRead_; }
    // Whether text may still come although the body's length has been read:
    // bytes pending, or held by the mapper.
    bool HasHeldBytes() const;

private:
    // Reads one piece of the body into `into`; false at the end.
    bool ReadSource(std::string& into);
    void Decide();
    void Tell();
    std::u16string ReadDirect();
    std::u16string ReadMapped();

    PageBodySource* source_;
    CodePageNotifier* listener_;
    std::string pending_;
    std::string mapped_;  // Shift_JIS from the mapper: an incomplete pair waits here
    CharsetMapper2SJIS mapper_;
    bool mapperEnded_ = false;
    bool sourceEnded_ = false;
    std::uint64_t bytesRead_ = 0;
    int codePage_ = 1252;
    bool codePageKnown_ = false;
    bool declared_ = false;  // by the header or a META declaration
    Mode mode_ = ModeUndecided;
};

// The length of the longest prefix of `bytes` (at most `usable`) that ends
// on a character boundary in the code page; the bytes start on one.
std::size_t CompleteCharacters(int codePage, std::string_view bytes, std::size_t usable);

// Converts whole characters of the code page to UTF-16; UTF-16 pages by
// code units, not through a narrow conversion.
std::u16string DecodePageBytes(int codePage, std::string_view bytes);

// The code page of the charset in a response's Content-Type value, when the
// value is not empty and the table knows the charset; else false and the
// code page untouched.
bool ReadContentTypeCharset(std::string_view contentType, int& codePage);

}  // namespace mv::page
