// mvreg: reads and writes the registry from the command line.

#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/registry/tools/registry_commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return mv::registry::RunRegistryCommand(args, std::cin, std::cout, std::cerr);
}
