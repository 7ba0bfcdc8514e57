#pragma once
// Where StartTranslation gets its background translation object from. The
// background translation layer installs its maker; until one is installed
// starting a translation answers E_NOTIMPL.

#include "platform/com/dispatch.h"

namespace mv {

// Makes a new background translation and hands out its IDispatch with one reference.
using BackgroundTranslationMaker = HRESULT (*)(IDispatch** backgroundTranslation);

// Installs the process's maker (null removes it).
void SetBackgroundTranslationMaker(BackgroundTranslationMaker maker);
HRESULT MakeBackgroundTranslation(IDispatch** backgroundTranslation);

}  // namespace mv
