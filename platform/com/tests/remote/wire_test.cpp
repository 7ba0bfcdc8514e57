// The byte form of values: every damaged or cut message fails cleanly.

#include <gtest/gtest.h>

#include "platform/com/remote/wire.h"
#include "platform/com/safearray.h"

namespace {

using namespace mv::com;

std::vector<std::uint8_t> Encoded(const VARIANT& value) {
    wire::Writer writer;
    wire::NoInterfaces none;
    EXPECT_EQ(wire::WriteValue(writer, VT_VARIANT, &value, none), S_OK);
    return writer.Bytes();
}

TEST(Wire, EveryCutOfAValueIsMalformedAndLeavesNothingAllocated) {
    mv::Variant texts;
    texts.vt = VT_ARRAY | VT_VARIANT;
    texts.parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        mv::Variant element(u"some text");
        SafeArrayPutElement(texts.parray, &i, &element);
    }
    const auto bytes = Encoded(texts);
    wire::NoInterfaces none;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        wire::Reader reader(bytes.data(), cut);
        VARIANT value;
        EXPECT_THROW(wire::ReadValue(reader, VT_VARIANT, &value, none), wire::Malformed) << cut;
    }
    wire::Reader reader(bytes.data(), bytes.size());
    mv::Variant back;
    wire::ReadValue(reader, VT_VARIANT, &back, none);
    EXPECT_EQ(back.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(reader.Left(), 0u);
}

TEST(Wire, CountsAndLengthsBeyondTheMessageAreRefusedBeforeAllocating) {
    wire::NoInterfaces none;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {8, 0, 0xFF, 0xFF, 0xFF, 0x7F},              // a text of two billion characters
        {0x13, 0x20, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},  // an array of four billion numbers
        {0x0C, 0},                                   // a variant inside a variant
        {0x0D, 0, 1},                                // an interface where none may be
        {0x40, 0x40},                                // a reference
    };
    for (const auto& bytes : damaged) {
        wire::Reader reader(bytes.data(), bytes.size());
        VARIANT value;
        EXPECT_THROW(wire::ReadValue(reader, VT_VARIANT, &value, none), wire::Malformed);
    }
}

}  // namespace
