/*
 * Holds one process-wide pointer to the browsing services, atomic so that threads may install and
 * fetch it without a lock.
 */
#include "engine/server/dictionary_browsing_provider.h"

#include <atomic>

namespace mv {

namespace {
std::atomic<DictionaryBrowsingServices*> installedServices{nullptr};
}  // namespace

void SetDictionaryBrowsingServices(DictionaryBrowsingServices* services) { installedServices.store(services); }

DictionaryBrowsingServices* CurrentDictionaryBrowsingServices() { return installedServices.load(); }

}  // namespace mv
