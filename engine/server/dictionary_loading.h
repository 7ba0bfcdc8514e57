#pragma once
// Dictionary locations and kinds, and the opening of one listed dictionary.
// A location is a path, "file:///" + path or "builtin://" + path; the
// prefixes are only removed, never unescaped. The kind of a location is the
// extension of its last component (from its last "."), ignoring case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "platform/com/unknown.h"

namespace mv {

inline constexpr std::string_view kBuiltInSystemDictionaryName = "Merovance E to J Dictionary.sdej";
// The mangled name of the system dictionary, whatever its listed location.
std::string BuiltInSystemDictionaryLocation();

enum class DictionaryKind { kOther, kSystem, kTechnical, kUser, kArchive, kOlderSystem };

// The extension of the last path component ("/" or "\" separated), with its
// dot; empty when there is none.
std::string_view PathExtension(std::string_view path);
DictionaryKind KindOfDictionary(std::string_view path);

// The suffixes the preferences object lists, in its order.
inline constexpr const char16_t* kDictionarySuffixes[] = {u".mvuej", u".sdej", u".tdej", u".TD", u".TMA"};

// The text after a leading "file:///", or the text unchanged.
std::string FileURLToPath(std::string_view location);
// "file:///" + path unless the path already begins with it.
std::string MakeFileURL(std::string_view path);

// The weights file of a dictionary in the learning location: the file name
// cut at its last "." twice, then "- Weights.xml". Creates the location
// directory (failures ignored).
std::string MakeLearningWeightsFileName(const std::string& path, const std::string& location);

// Opens one listed dictionary. location is the learning directory or null.
// User dictionaries take the next number from counter. FileExceptions leave
// with the given path as their file name.
Dictionary_EX OpenDictionaryFile(const std::string& path, const char* location, IUnknown* errorInterface,
                                 std::uint16_t& counter);

// The built-in system dictionary for dictionary browsing.
Dictionary_EX OpenDefaultSystemDictionary(const char16_t* location);

// The check of ValidateDictionary: throws what opening the named dictionary
// file throws (only archives are opened by their reader).
void CheckDictionaryOpens(std::string name);
// The check of ValidateDictionary that opens the dictionary itself, as a
// decoding would: a "builtin://" prefix stays, any system dictionary is the
// built-in one, an archive opens as number 1000, anything else through
// OpenDictionaryFile (user dictionaries numbered from 10000, no learning).
void CheckDictionaryOpensAsDictionary(std::string name, IUnknown* errorInterface);

// Reverses the order of the user dictionaries in a dictionary list: they
// swap places among themselves, every other entry keeps its place. Entries
// with a "builtin://" prefix are not moved.
void ReverseUserDictionaryOrder(std::vector<std::string>& list);

}  // namespace mv
