#include "touch/touch_record.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace mv::touch {
namespace {

// Bytes [start, end) of the record; a missing separator (npos) before the
// start counts as 0 and a negative length gives the empty text.
std::string Field(std::string_view record, std::size_t afterSeparator, std::size_t end) {
    const std::size_t start = afterSeparator == std::string_view::npos ? 0 : afterSeparator + 1;
    if (end == std::string_view::npos || end <= start || start > record.size()) return {};
    return std::string(record.substr(start, end - start));
}

}  // namespace

TouchRecord ParseTouchRecord(std::string_view record) {
    const std::size_t first = record.find('\x01');
    const std::size_t second = record.find('\x02');
    const std::size_t third = record.find('\x03');
    TouchRecord result;
    result.position = first == std::string_view::npos ? std::string() : std::string(record.substr(0, first));
    result.key1 = Field(record, first, second);
    result.key2 = Field(record, second, third);
    result.context = std::string(record.substr(third == std::string_view::npos ? 0 : third + 1));
    return result;
}

long PositionValue(const std::string& position) {
    errno = 0;
    long value = std::strtol(position.c_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return value;
}

}  // namespace mv::touch
