#pragma once
// One example as the editor holds it. The texts are in the ANSI code page
// (UTF-8), so they pass to and from BSTRs unchanged.

#include <string>

#include "platform/win32/types.h"

namespace mv::examples {

struct ExampleRecord {
    // Not stored in the engine (or no longer): it can only be saved as new.
    bool IsNew = true;
    // 0 a system example, 1 a user example.
    LONG DataType = 1;
    std::string ID;
    std::string DB;
    std::string MainCategory;
    std::string SubCategory;
    std::string TitleJ;
    std::string TitleE;
    std::string TextJ;
    std::string TextE;
    std::string Memo;

    bool Complete() const { return !TitleJ.empty() && !TitleE.empty() && !TextJ.empty() && !TextE.empty(); }
};

}  // namespace mv::examples
