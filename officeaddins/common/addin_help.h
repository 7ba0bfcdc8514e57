#pragma once
// The help button (modAddinHelp): the host's help file in the add-in folder
// that the add-in manager recorded, opened through the suite's help opener.

#include <string>

#include "officeaddins/common/addin_identity.h"

namespace mv::officeaddins {

inline constexpr char kFileInformationKey[] = "SOFTWARE\\Merovance\\PiloAddinSetup\\FileInformation";
inline constexpr char kAddinFolderValue[] = "AddinFolder";
inline constexpr unsigned kHelpContents = 0x3;  // HELP_CONTENTS

// The "AddinFolder" value (REG_SZ only), or empty. Only terminating NULs are
// dropped, so a value of size 0 or without a terminator reads safely.
std::string ReadAddinFolder();

// The help file at its contents page, or the add-in's help page in the
// recorded folder's page folder; a warning box when neither is there (or no
// folder is recorded) or the opener cannot open it.
void OpenAddinHelp(const AddinIdentity& identity);

}  // namespace mv::officeaddins
