#pragma once
// The Japanese-to-English stand-in engine as a COM server: the class object
// that activation asks for, and the program's run (registration switches, or
// serving until the last object is gone when COM started it).

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace mv::jetrans {

ComPtr<IClassFactory> MakeJETranslationEngineFactory();
// The objects and locks of this server.
LONG JEServerLockCount();
int RunJETransEngine(int argc, char** argv);

}  // namespace mv::jetrans
