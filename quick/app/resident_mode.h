#pragma once
// Resident mode: the "TenzoQuick" value under the shell's Run key (mirrored
// by an XDG autostart entry) starts the program at log-on with "/Startup",
// and while it is there the application object holds one extra reference, so
// closing the window only hides it.

#include <string>

namespace mv::quick {

inline constexpr const char* kRunEntryName = "TenzoQuick";
inline constexpr const char* kStartupArguments = " /Startup";

// References on the application object that keeps the process alive.
class AppReferences {
public:
    virtual ~AppReferences() = default;
    virtual void TakeReference() = 0;
    virtual void DropReference() = 0;
};

// The Run value's data: the program path in quotation marks (so that a path
// with blanks cannot start another program), one blank, " /Startup". An
// empty path stays empty.
std::string ResidentRunCommand(const std::string& programPath);

// The autostart entry's file: $XDG_CONFIG_HOME/autostart/TenzoQuick.desktop
// (or ~/.config/autostart); empty when neither folder is known.
std::string AutostartEntryPath();

// Writes the Run value and the autostart entry for this program (on), or
// removes both (off).
void WriteResidentEntry(bool on);
// The Run value exists, quoted or written by an older version without quotes.
bool ResidentEntryExists();

// checkFirst: nothing when the Run value's presence already equals resident.
// updateRunEntry: writes or removes the entry. Then one reference is taken
// (resident) or given back (not resident).
void SetResident(AppReferences& references, bool resident, bool checkFirst, bool updateRunEntry);

}  // namespace mv::quick
