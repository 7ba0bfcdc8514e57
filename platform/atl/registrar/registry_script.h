#pragma once
// Registry scripts: the text a program carries to write its registration and
// to remove it again. The format:
//
//   // a comment to the end of the line
//   HKCR                                   root: HKCR, HKLM, HKCU or a long name
//   {
//       NoRemove CLSID                     kept: never removed
//       {
//           ForceRemove '{AD753890-…}' = s 'Class text'   removed with all its
//           {                                             contents, also before
//               LocalServer32 = s '%Module%'              it is written anew
//               val AppID = s '{E12AD1C0-…}'
//           }
//       }
//       Delete 'OldProgID.3'               deleted with all its contents while the
//   }                                      script is applied; left alone on removal
//
// A key is a bare word (letters, digits, '_', '.', '-') or a quoted name;
// "= type data" after a key gives its default value, "val Name = type data"
// a named value. Types: s (string), e (expandable string), m (multi-string:
// one or more quoted strings), d (number, decimal or 0x hex), b (hex bytes).
// Text is quoted with single quotes ('' for a quote) and UTF-8. "%Name%" in
// quoted text is replaced by the named replacement, "%%" by a percent sign.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace mv::atl {

struct ScriptError {
    int line;
    std::string message;
};

struct ScriptValue {
    std::string name;  // empty: the default value
    DWORD type = 0;
    std::string data;  // the bytes to store (strings as UTF-16 with their NULs)
};

struct ScriptKey {
    enum class Removal { Normal, Kept, Forced, Deleted };

    std::string name;
    Removal removal = Removal::Normal;
    std::vector<ScriptValue> values;  // the default value, when given, first
    std::vector<ScriptKey> subKeys;
};

struct ScriptRoot {
    HKEY root = nullptr;
    std::vector<ScriptKey> keys;
};

struct RegistryScript {
    std::vector<ScriptRoot> roots;
};

// Replacement names match without regard to ASCII case.
using Replacements = std::map<std::string, std::string>;

// Throws ScriptError with the line of the first fault.
RegistryScript ParseRegistryScript(std::string_view text, const Replacements& replacements);

}  // namespace mv::atl
