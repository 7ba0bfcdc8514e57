/*
 * Empties an EXCEPINFO; zeroing after the frees means a repeated call meets only null strings.
 */
#include "platform/com/dispatch.h"

namespace mv {

void ClearExcepInfo(EXCEPINFO* info) {
    if (!info) return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    *info = EXCEPINFO{};
}

}  // namespace mv
