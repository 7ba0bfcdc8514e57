/*
 * Converts test texts between encodings through iconv. Iconv reports unconvertible text as an
 * empty optional, while Sjis and Utf8 turn that into an exception; an unknown encoding name throws
 * in either case.
 */
#include "testsupport/cp932_text.h"

#include <iconv.h>

#include <stdexcept>

namespace mv::testing {
namespace {

std::string Convert(std::string_view text, const char* to, const char* from) {
    auto out = Iconv(text, to, from);
    if (!out) throw std::runtime_error("test text does not convert");
    return *out;
}

}  // namespace

std::optional<std::string> Iconv(std::string_view text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return std::nullopt;
    // Cuts off the unused room. A three-byte UTF-8 kana gets 28 bytes; CP932 fills two, so 26 are
    // left and the size becomes 2.
    out.resize(out.size() - outLeft);
    return out;
}

std::string Sjis(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8"); }
std::string Utf8(std::string_view sjis) { return Convert(sjis, "UTF-8", "CP932"); }

}  // namespace mv::testing
