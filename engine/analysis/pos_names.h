#pragma once
// The process-wide table of part-of-speech names. A part-of-speech code is an
// index into it; code 0 is "<<BAD>>". Codes at or past the end are nameless.

#include <string_view>

namespace mv {

// The whole table, ending with a null entry.
const char* const* DictionaryPOSNameTable();

// Number of names in the table (not counting the null entry).
int POSNameCount();

// The name of a code, or null for a code outside the table.
const char* POSName(int code);

// The code of a name, or -1 when no code has that name.
int POSCodeOfName(std::string_view name);

}  // namespace mv
