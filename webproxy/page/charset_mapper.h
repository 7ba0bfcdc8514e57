#pragma once
// A streaming mapper that takes a Japanese page's bytes in any chunks,
// works out whether they are 7-bit JIS, EUC-JP or Shift_JIS, and hands out
// Shift_JIS. Until it has a verdict it hands out only the leading run of
// plain ASCII; bytes that may still need conversion wait. After
// NoMoreInput everything pending is readable; an undecided page passes
// unchanged, as Shift_JIS.

#include <cstddef>
#include <cstdint>
#include <string>

#include "webproxy/page/code_type_convertors.h"
#include "webproxy/page/code_type_sniffer.h"

namespace mv::page {

class CharsetMapper2SJIS {
public:
    CharsetMapper2SJIS() = default;
    CharsetMapper2SJIS(const CharsetMapper2SJIS&) = delete;
    CharsetMapper2SJIS& operator=(const CharsetMapper2SJIS&) = delete;
    virtual ~CharsetMapper2SJIS() = default;

    virtual void Write(const void* bytes, std::size_t length);
    virtual void NoMoreInput();
    virtual bool IsFinished() const;
    virtual std::size_t BytesReady() const;
    // Moves up to `maximum` ready bytes into `buffer` (not terminated).
    virtual std::size_t Read(void* buffer, std::size_t maximum);

    JapaneseCodeType Verdict() const { return sniffer_.Verdict(); }

private:
    std::size_t PendingSize() const { return pending_.size() - readPos_; }
    // Appends the converted form of the bytes to the pending string.
    void AppendConverted(const std::uint8_t* bytes, std::size_t length);
    void ExtendAsciiPrefix();

    std::string pending_;          // bytes from readPos_ on are pending
    std::size_t readPos_ = 0;
    std::size_t asciiPrefix_ = 0;  // plain ASCII run at the front of the pending bytes
    bool inputEnded_ = false;
    CodeTypeSniffer sniffer_;
    ConvertorSlot slot_;
};

}  // namespace mv::page
