#pragma once
// Text routines shared by every part of the mail proxy. Narrow text is
// Shift_JIS (code page 932) bytes throughout.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mv::mail {

using Bytes = std::vector<unsigned char>;

// Equal after both are upper-cased with the C library: same length, same bytes.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// A Shift_JIS lead byte (0x81-0x9F, 0xE0-0xEF) followed by a trail byte
// (0x40-0x7E, 0x80-0xFC).
bool IsShiftJISPair(unsigned char first, unsigned char second);
// ASCII and full-width Latin letters to upper case; the second byte of a
// double-byte character is never touched.
std::string ToUpperSJIS(std::string_view text);
// Single bytes to their full-width double-byte forms where code page 932
// has one (printable ASCII and half-width katakana).
std::string ToFullWidth(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

std::string BytesToString(const Bytes& bytes);
Bytes StringToBytes(std::string_view text);
void AppendBytes(Bytes& bytes, const unsigned char* begin, const unsigned char* end);

// Upper-cases single-byte letters only; double-byte characters stay as they are.
std::string UpperSingleByte(std::string_view text);

}  // namespace mv::mail
