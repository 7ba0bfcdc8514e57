#pragma once
// Handing an interface pointer to another thread. Every apartment of this
// layer is in one process and calls are direct, so the stream carries the
// pointer itself together with one reference: the receiving thread gets that
// object (asked for the interface it wants) and the stream is released. A
// stream released without being read releases its reference.

#include "platform/com/stream.h"

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, LPUNKNOWN object, LPSTREAM* stream);
// Always releases the stream (also on failure); the object is asked for riid.
// E_INVALIDARG for a stream that CoMarshalInterThreadInterfaceInStream did not
// make or that was read already.
HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID riid, LPVOID* object);
