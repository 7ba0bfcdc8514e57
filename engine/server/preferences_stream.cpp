/*
 * Serialises a preference map to a stream and restores it, using helpers for numbers and texts
 * built on two byte routines that turn failed or short transfers into exceptions. Writer and
 * reader must keep exactly the same order, since each length is needed to reach the item after it.
 * Errors in the narrow section leave the reader as exceptions, while those in the wide section end
 * inside it.
 */
#include "engine/server/preferences_stream.h"

#include <cstdint>
#include <vector>

#include "engine/base/string_conversions.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

constexpr std::uint32_t kWideMarker = 1;

// A stream may report success for a partial write, so the count is compared as well as the status.
void WriteBytes(IStream* stream, const void* data, ULONG size) {
    ULONG written = 0;
    const HRESULT result = stream->Write(data, size, &written);
    if (FAILED(result)) throw result;
    if (written != size) throw STG_E_WRITEFAULT;
}

// Shifting makes the stored order independent of the host: 102400 (0x19000) is written as the
// bytes 00 90 01 00.
void WriteNumber(IStream* stream, std::uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    WriteBytes(stream, bytes, 4);
}

void WriteNarrow(IStream* stream, const std::u16string& text) {
    // The narrow copy ends at the first U+0000, as a C string would.
    const std::string narrow = WideToNarrowString(text.c_str());
    // The length counts bytes after conversion, so a character that takes two bytes in the narrow
    // text adds 2.
    WriteNumber(stream, static_cast<std::uint32_t>(narrow.size()));
    if (!narrow.empty()) WriteBytes(stream, narrow.data(), static_cast<ULONG>(narrow.size()));
}

void WriteWide(IStream* stream, const std::u16string& text) {
    WriteNumber(stream, static_cast<std::uint32_t>(text.size()));
    if (text.empty()) return;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    WriteBytes(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

void ReadBytes(IStream* stream, void* data, ULONG size) {
    ULONG read = 0;
    const HRESULT result = stream->Read(data, size, &read);
    if (FAILED(result)) throw result;
    if (read != size) throw STG_E_READFAULT;
}

std::uint32_t ReadNumber(IStream* stream) {
    unsigned char bytes[4];
    ReadBytes(stream, bytes, 4);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Checks the limit before the caller allocates, so a damaged length cannot request a huge buffer:
// 102400 passes and 102401 throws.
std::uint32_t ReadLength(IStream* stream) {
    const std::uint32_t length = ReadNumber(stream);
    if (length > PreferencesStream::kMaxTextLength) throw STG_E_READFAULT;
    return length;
}

std::u16string ReadNarrow(IStream* stream) {
    const std::uint32_t length = ReadLength(stream);
    std::string bytes(length, '\0');
    if (length) ReadBytes(stream, bytes.data(), length);
    // The text ends at its first zero byte.
    return MultiByteToWideString(bytes.c_str());
}

std::u16string ReadWide(IStream* stream) {
    const std::uint32_t length = ReadLength(stream);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length) * 2);
    // The limit in ReadLength keeps length * 2 at 204800 or less, so the product cannot overflow.
    if (length) ReadBytes(stream, bytes.data(), length * 2);
    std::u16string text(length, u'\0');
    // The low byte comes first: 42 30 gives 0x3042.
    for (std::uint32_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

}  // namespace

void PreferencesStream::Write(IStream* stream, const PreferenceSet& set) {
    const auto count = static_cast<std::uint32_t>(set.size());
    WriteNumber(stream, count);
    for (const auto& [name, value] : set) {
        WriteNarrow(stream, name);
        WriteNarrow(stream, value);
    }
    WriteNumber(stream, kWideMarker);
    WriteNumber(stream, count);
    for (const auto& [name, value] : set) {
        WriteWide(stream, name);
        WriteWide(stream, value);
    }
}

PreferencesStream::PreferenceSet PreferencesStream::Read(IStream* stream) {
    PreferenceSet set;
    const std::uint32_t count = ReadNumber(stream);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Name and value are read in separate statements because C++ does not fix the order in
        // which function arguments are evaluated.
        std::u16string name = ReadNarrow(stream);
        std::u16string value = ReadNarrow(stream);
        set.emplace(std::move(name), std::move(value));  // a repeated name keeps its first value
    }
    // The wide section is optional: whatever goes wrong in it keeps what was
    // read so far.
    try {
        // When the stream ends after the narrow pairs, this read throws and the handler below lets
        // those pairs be returned.
        if (ReadNumber(stream) != kWideMarker) return set;
        // The narrow pairs must go first, since emplace does not overwrite and would keep their
        // values under equal names.
        set.clear();
        const std::uint32_t wideCount = ReadNumber(stream);
        for (std::uint32_t i = 0; i < wideCount; ++i) {
            // A pair enters the set only when both texts are complete, so a break between them
            // drops the name as well.
            std::u16string name = ReadWide(stream);
            std::u16string value = ReadWide(stream);
            set.emplace(std::move(name), std::move(value));
        }
    } catch (...) {
    }
    return set;
}

}  // namespace mv
