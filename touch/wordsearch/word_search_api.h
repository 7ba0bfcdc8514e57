#pragma once
// The entry points of the two word-search libraries the touch window loads
// for each dictionary look-up, shared by the window and the libraries.
//
//   EJWSCAN32.DLL  InitDict(1) == 1, CloseDict(), SearchWordIndex(...)
//   JEWSCAN32.DLL  InitJEDict() == 1, CloseJEDict(), SearchWordIndexJE(...)
//
// Both search functions take: first text, second text (in/out), result
// buffer, its size, head-word buffer, its size, two outputs the window does
// not read, and the constant 6; they answer non-zero when an entry was found.

#include <cstdint>

namespace mv::touch {

inline constexpr char kEnglishWordSearchLibrary[] = "EJWSCAN32.DLL";
inline constexpr char kJapaneseWordSearchLibrary[] = "JEWSCAN32.DLL";

extern "C" {
using InitDictFunction = std::int32_t (*)(std::int32_t);
using InitJEDictFunction = std::int32_t (*)();
using CloseDictFunction = std::int32_t (*)();
using SearchWordIndexFunction = std::int32_t (*)(char* first, char* second, char* result, std::uint32_t* resultSize,
                                                 char* headWord, std::uint32_t* headWordSize, std::uint32_t* output1,
                                                 std::uint32_t* output2, std::int32_t constant);
}

}  // namespace mv::touch
