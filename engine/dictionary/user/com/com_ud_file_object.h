#pragma once
// The user-dictionary file contract over the file's COM objects: the file
// object (IUDFile, IUDFileTranslation, IPersistFile), its entry groups and
// iterators. Used by the engine to put an open user-dictionary file into
// the dictionary stack.

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/user/ud_file_contract.h"
#include "platform/com/unknown.h"

namespace mv {

// The contract over a file object; the parts the object lacks answer
// E_NOINTERFACE.
UDFileObjectRef MakeComUDFileObject(IUnknown* fileObject);

// A user dictionary over an open user-dictionary file object.
Dictionary_EX OpenUserDictionaryObject(IUnknown* fileObject, bool modifiable);

}  // namespace mv
