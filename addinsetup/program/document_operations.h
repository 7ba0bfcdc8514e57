#pragma once
// Remove-all as the automation object and the start that clears the settings
// ask for it: on a document of its own (the program may have no window),
// with the proxies switched off through their configuration components.

namespace mv::addinsetup {

// CPiloAddinSetupDoc::RemoveAll's result.
int RemoveAllOnDocument(int messages, int unregister, int callOffice);

}  // namespace mv::addinsetup
