/*
 * Turns a cell's value into text; std::to_chars picks the shortest digits that read back as the
 * same double, so 3.0 gives "3".
 */
#include "platform/hosts/office/spreadsheet_model.h"

#include <charconv>

namespace mv::office {

std::u16string CellValue::AsString() const {
    switch (kind) {
        case Kind::Empty: return {};
        case Kind::Text: return text;
        case Kind::Number: break;
    }
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return std::u16string(digits, result.ptr);
}

}  // namespace mv::office
