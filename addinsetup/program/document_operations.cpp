/*
 * Runs one remove-all on a temporary document, which gets its proxy factory before the call and
 * releases its resources before the result is returned.
 */
#include "addinsetup/program/document_operations.h"

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/standins/proxy_configure_standin.h"

namespace mv::addinsetup {

int RemoveAllOnDocument(int messages, int unregister, int callOffice) {
    CPiloAddinSetupDoc doc;
    doc.SetProxyConfigureFactory(ProxyRunningConfigureFactory());
    const int result = doc.RemoveAll(messages, unregister, callOffice);
    doc.ReleaseResources();
    return result;
}

}  // namespace mv::addinsetup
