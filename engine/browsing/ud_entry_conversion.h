#pragma once
// An entry object in browsing names turned into a user-dictionary entry
// record, with reports of names that are not in the vocabulary.

#include "engine/userdict/ud_entry.h"
#include "platform/com/unknown.h"

namespace mv {

// The record of an entry object (an empty record for an object without the
// user-entry interface). An unknown part of speech throws E_INVALIDARG; an
// unknown sub-POS is first reported to the error sink (when given) and then
// throws E_INVALIDARG; a failing read is thrown as its HRESULT.
UDEntryInOSS_EX CopyUDEntryToUDEntryGroup(IUnknown* entry, IUnknown* errorSink);

// Learning value i := floor(count x 2048) as a signed 16-bit number (0 for
// a count that is no number); the flag word gets bits 0x0B.
void SetLearningCount(UDEntryInOSS_EX& record, int i, float count);

}  // namespace mv
