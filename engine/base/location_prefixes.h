#pragma once
// Dictionary and markup-scheme locations: "builtin://" names something
// compiled into the program, "file:///" a file. Prefixes compare exactly.

#include <string>
#include <string_view>

namespace mv {

inline constexpr std::string_view kBuiltinURLPrefix = "builtin://";
inline constexpr std::string_view kFileURLPrefix = "file:///";

inline bool HasBuiltinURLPrefix(std::string_view location) { return location.starts_with(kBuiltinURLPrefix); }
inline bool HasFileURLPrefix(std::string_view location) { return location.starts_with(kFileURLPrefix); }
inline bool HasBuiltinURLPrefixW(std::u16string_view location) { return location.starts_with(u"builtin://"); }
inline bool HasFileURLPrefixW(std::u16string_view location) { return location.starts_with(u"file:///"); }

// The text after a leading "builtin://", or the location unchanged.
inline std::string StripBuiltinURLPrefix(std::string_view location) {
    if (HasBuiltinURLPrefix(location)) location.remove_prefix(kBuiltinURLPrefix.size());
    return std::string(location);
}

}  // namespace mv
