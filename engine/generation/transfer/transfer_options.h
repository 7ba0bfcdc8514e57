#pragma once
// The values the transfer rules test: the politeness, a mode value and the
// sentence's 33 option values, plus the "ShowGLOMs" byte.

#include <array>
#include <cstdint>

namespace mv {

struct TransferOptionBit {
    std::uint8_t word;  // 0 = W8 ... 9 = W26
    std::uint16_t bit;
    std::uint8_t option;
    std::uint8_t value;
};

extern const TransferOptionBit kTransferOptionBits[];
extern const int kTransferOptionBitCount;

struct TransferOptions {
    static constexpr int kCount = 35;
    // 0 politeness (21 Da, 22 Desu, 23 Dearu), 1 mode value, 2..34 the sentence's options.
    std::array<std::int32_t, kCount> values{};
    std::uint8_t showGloms = 0;

    // Options 30 to 34 read as 20 bytes, byte 0 the low byte of option 30.
    std::uint8_t OptionByte(int k) const {
        auto value = static_cast<std::uint32_t>(values[30 + k / 4]);
        return static_cast<std::uint8_t>(value >> (8 * (k % 4)));
    }
};

}  // namespace mv
