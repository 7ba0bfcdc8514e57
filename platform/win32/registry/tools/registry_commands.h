#pragma once
// The commands of mvreg, the registry tool of the suite:
//
//   mvreg query KEY [/v NAME | /ve] [/s]
//   mvreg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   mvreg delete KEY [/v NAME | /ve] [/f]
//   mvreg export KEY FILE
//   mvreg import FILE
//
// KEY is written as HKLM\Software\..., HKCU\..., HKCR\... (the long root
// names work too). Without /f, overwriting or deleting asks on the input.

#include <iosfwd>
#include <string>
#include <vector>

namespace mv::registry {

// Returns the exit status: 0 on success, 1 with a message on `err`.
int RunRegistryCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace mv::registry
