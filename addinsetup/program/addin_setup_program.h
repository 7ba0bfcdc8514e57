#pragma once

namespace mv::addinsetup {

class AddinSetupOperations;

// The start without switches: asks question 130 (titled 129) and, on OK,
// makes the remove-all call (0, 1, 1). The answer.
int AskToClearSettings(AddinSetupOperations& operations);

// The PiloAddinSetup program: 0 after a registration switch or a normal end,
// non-zero after a hand-over to a running instance or a failed start.
int RunAddinSetup(int argc, char** argv);

}  // namespace mv::addinsetup
