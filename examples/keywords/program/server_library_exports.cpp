// The exports of the important-words engine's server library: the class
// objects that in-process activation asks for, and the program's entry.

#include "examples/keywords/key_words_server.h"
#include "examples/keywords/pilo_key_words.h"
#include "examples/keywords/program/key_words_program_entry.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_CPiloKeyWords) return mv::keywords::MakeKeyWordsClassFactory()->QueryInterface(riid, object);
    if (clsid == CLSID_PiloVIWVersion) return mv::keywords::MakeVersionClassFactory()->QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

MV_EXPORT HRESULT DllCanUnloadNow() {
    return mv::keywords::KeyWordsModule::Instance().LockCount() == 0 ? S_OK : S_FALSE;
}

MV_EXPORT int PiloKeyWordsProgramMain(int argc, char** argv) { return mv::keywords::RunKeyWords(argc, argv); }
