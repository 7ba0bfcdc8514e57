#pragma once
// Points the user data folder of the test's own registry into a temporary
// folder, so the add-ins' log can be read back.

#include <string>

#include "testsupport/temp_dir.h"

namespace mv::officeaddins::testing {

class AddinLogFolder {
public:
    AddinLogFolder();
    // Everything the add-ins logged so far.
    std::string Log() const;

private:
    mv::testing::TempDir dir_;
};

}  // namespace mv::officeaddins::testing
