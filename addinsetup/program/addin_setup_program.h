#pragma once

namespace mv::addinsetup {

// The PiloAddinSetup program: 0 after a registration switch or a normal end,
// non-zero after a hand-over to a running instance or a failed start.
int RunAddinSetup(int argc, char** argv);

}  // namespace mv::addinsetup
