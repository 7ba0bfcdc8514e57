#pragma once
// Reading the compiled rule tables: little-endian records behind a header,
// every count and index checked against the bytes that are there.

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

// A compiled table that is damaged or not one of ours; nothing of it is used.
class MalformedTable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CompiledTableReader {
public:
    CompiledTableReader(std::span<const unsigned char> bytes, std::string_view what) : bytes_(bytes), what_(what) {}

    void ExpectMagic(std::string_view magic, std::uint16_t version) {
        if (bytes_.size() < magic.size() || std::memcmp(bytes_.data(), magic.data(), magic.size()) != 0) {
            Fail("not a compiled table of this kind");
        }
        position_ = magic.size();
        if (U16() != version) Fail("unknown version");
    }

    std::uint8_t U8() {
        Need(1);
        return bytes_[position_++];
    }
    std::uint16_t U16() {
        Need(2);
        std::uint16_t value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::uint32_t U32() {
        std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }

    // Room for count records of size bytes from here.
    void NeedRecords(std::uint64_t count, std::uint64_t size) {
        if (count * size > bytes_.size() - position_) Fail("a table runs past the end of the data");
    }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    std::span<const unsigned char> Take(std::size_t count) {
        Need(count);
        auto part = bytes_.subspan(position_, count);
        position_ += count;
        return part;
    }

    [[noreturn]] void Fail(const std::string& why) const { throw MalformedTable(std::string(what_) + ": " + why); }

private:
    void Need(std::size_t count) {
        if (count > bytes_.size() - position_) Fail("the data ends early");
    }

    std::span<const unsigned char> bytes_;
    std::string_view what_;
    std::size_t position_ = 0;
};

}  // namespace mv
