#pragma once
// A stand-in for the add-in manager "PiloAddinSetupExe.Application",
// registered in the test process; it counts the calls it gets.

namespace mv::mail::testing {

struct AddinManagerCalls {
    int made = 0;
    int shown = 0;
    int windowAsked = 0;
};

AddinManagerCalls& AddinManagerDouble();

// Registers the ProgID and the class object; the destructor revokes the class object.
class AddinManagerInstallation {
public:
    AddinManagerInstallation();
    ~AddinManagerInstallation();
    AddinManagerInstallation(const AddinManagerInstallation&) = delete;
    AddinManagerInstallation& operator=(const AddinManagerInstallation&) = delete;

private:
    unsigned long cookie_ = 0;
};

}  // namespace mv::mail::testing
