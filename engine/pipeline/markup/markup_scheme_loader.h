#pragma once
// Fills a chain's tag table from a scheme location: "builtin://" and a name
// for a scheme compiled into the program (resource type "MarkupScheme"),
// "file:///" and a path for a scheme file. Any other location loads
// nothing. Problems are reported, not thrown, except that a scheme file
// that does not exist throws FileNotFoundException.

#include <string_view>

namespace mv {

class MarkupErrorSink;
class MarkupSchemeReader;
class MarkupTags;
class TokenTextStore;

inline constexpr char kMarkupSchemeResourceType[] = "MarkupScheme";

void LoadMarkupScheme(MarkupSchemeReader& reader, MarkupTags& tags, std::string_view location, TokenTextStore* store,
                      MarkupErrorSink* errors);
void LoadBuiltinMarkupScheme(MarkupSchemeReader& reader, MarkupTags& tags, std::string_view location,
                             TokenTextStore* store, MarkupErrorSink* errors);

}  // namespace mv
