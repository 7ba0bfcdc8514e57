/*
 * Holds a page's bytes until their encoding is known and hands them out as Shift_JIS. Write feeds
 * the sniffer while it is undecided; the verdict makes it convert everything still held, and later
 * chunks go straight through the same slot. Read takes from the front of pending_, never more than
 * BytesReady allows. readPos_ marks where the unread bytes begin, and asciiPrefix_ is counted from
 * there.
 */
#include "webproxy/page/charset_mapper.h"

#include <algorithm>
#include <cstring>

namespace mv::page {
namespace {

// ESC is left out because it may open a JIS escape, which must not be handed out before the
// verdict.
bool IsPlainAscii(std::uint8_t byte) { return byte < 0x80 && byte != 0x1B; }

}  // namespace

void CharsetMapper2SJIS::AppendConverted(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t used = pending_.size();
    pending_.resize(used + 2 * length);
    const std::size_t written = slot_.Convert(reinterpret_cast<std::uint8_t*>(pending_.data() + used), bytes, length);
    pending_.resize(used + written);
}

void CharsetMapper2SJIS::ExtendAsciiPrefix() {
    const std::size_t size = PendingSize();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.data() + readPos_);
    while (asciiPrefix_ < size && IsPlainAscii(bytes[asciiPrefix_])) ++asciiPrefix_;
}

void CharsetMapper2SJIS::Write(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (length == 0) return;
    // Read bytes are dropped from the front once they outweigh the rest.
    if (readPos_ > 0 && readPos_ >= PendingSize()) {
        pending_.erase(0, readPos_);
        readPos_ = 0;
    }
    const JapaneseCodeType verdict = sniffer_.Verdict();
    if (verdict != Undecided) {
        if (NeedsConversion(verdict)) {
            AppendConverted(bytes, length);
        } else {
            pending_.append(reinterpret_cast<const char*>(bytes), length);
        }
        return;
    }
    // Taken before the append: the run can grow only if it reached the end of the held bytes.
    // Otherwise a byte that stopped it is still waiting.
    const bool prefixWasWhole = asciiPrefix_ == PendingSize();
    pending_.append(reinterpret_cast<const char*>(bytes), length);
    for (std::size_t i = 0; i < length && sniffer_.Verdict() == Undecided; ++i) sniffer_.Step(bytes[i]);
    const JapaneseCodeType found = sniffer_.Verdict();
    if (NeedsConversion(found)) {
        slot_.SelectCodeType(found);
        // A copy, because AppendConverted resizes the string it would be reading. Bytes already
        // read were plain ASCII, so the converter misses no state by starting here.
        const std::string raw = pending_.substr(readPos_);
        pending_.clear();
        readPos_ = 0;
        AppendConverted(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    } else if (found == Undecided && prefixWasWhole) {
        ExtendAsciiPrefix();
    }
}

void CharsetMapper2SJIS::NoMoreInput() { inputEnded_ = true; }

bool CharsetMapper2SJIS::IsFinished() const { return inputEnded_ && BytesReady() == 0; }

std::size_t CharsetMapper2SJIS::BytesReady() const {
    if (inputEnded_ || sniffer_.Verdict() != Undecided) return PendingSize();
    return asciiPrefix_;
}

std::size_t CharsetMapper2SJIS::Read(void* buffer, std::size_t maximum) {
    const std::size_t count = std::min(maximum, BytesReady());
    if (count == 0) return 0;
    std::memcpy(buffer, pending_.data() + readPos_, count);
    readPos_ += count;
    // After a verdict a read may take more than the old run, so the count stops at 0 instead of
    // wrapping.
    asciiPrefix_ = asciiPrefix_ > count ? asciiPrefix_ - count : 0;
    if (readPos_ == pending_.size()) {
        pending_.clear();
        readPos_ = 0;
    }
    return count;
}

}  // namespace mv::page
