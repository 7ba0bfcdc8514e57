#pragma once
// Where StartTranslation gets its background translation object from: the
// engine's own BackgroundTranslation unless another maker is installed
// (tests install doubles; null makes starting answer E_NOTIMPL).

#include "platform/com/dispatch.h"

namespace mv {

// Makes a new background translation and hands out its IDispatch with one reference.
using BackgroundTranslationMaker = HRESULT (*)(IDispatch** backgroundTranslation);

// Installs the process's maker (null removes it).
void SetBackgroundTranslationMaker(BackgroundTranslationMaker maker);
HRESULT MakeBackgroundTranslation(IDispatch** backgroundTranslation);

}  // namespace mv
