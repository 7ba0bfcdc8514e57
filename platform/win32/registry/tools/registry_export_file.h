#pragma once
// The text file of mvreg export and import: readable, diffable, and exact to
// the byte. It begins with the line "Merovance Registry 1"; then, per key:
//
//   [HKEY_LOCAL_MACHINE\Software\Merovance]
//   @="default value"
//   "Name"="text"            REG_SZ with exactly one NUL, at its end
//   "Count"=dword:0000002a   REG_DWORD of 4 bytes
//   "Data"=hex:01,02,ff      REG_BINARY
//   "Other"=hex(7):61,00,..  any other type or size, by its number
//
// On import, "[-KEY]" deletes a key with its sub-tree and "Name"=- a value.
// Lines starting with ';' are comments. The file is UTF-8. An import reads
// and checks the whole file first (a NUL anywhere in a line is refused), then
// applies it in one transaction: all of it or nothing.

#include <iosfwd>
#include <string>

#include "platform/win32/registry/tools/registry_key_name.h"

namespace mv::registry {

// Both throw RegistryToolError.
void ExportKey(const RegistryKeyName& key, std::ostream& out);
void ImportFile(std::istream& in);

}  // namespace mv::registry
