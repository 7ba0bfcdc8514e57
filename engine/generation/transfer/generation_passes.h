#pragma once
// Installs the fixed order of the generation passes as the engine's rule
// passes (run by the generate step after the tree is built).

namespace mv {

void InstallTransferPasses();

}  // namespace mv
