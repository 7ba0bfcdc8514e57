#include "platform/atl/server/server_module.h"

#include "platform/com/remote/remote.h"

namespace mv::atl {

namespace {
std::atomic<ServerModule*> current_module{nullptr};
}  // namespace

ServerModule::ServerModule() {
    ServerModule* none = nullptr;
    if (!current_module.compare_exchange_strong(none, this)) return;
    // A server started for a client that never came, or went holding
    // nothing, ends as if its last lock had gone.
    com::SetUnusedServerEnd([this] {
        if (LockCount() != 0) return;
        Lock();
        Unlock();
    });
}

ServerModule::~ServerModule() {
    ServerModule* self = this;
    if (current_module.compare_exchange_strong(self, nullptr)) com::SetUnusedServerEnd(nullptr);
}

LONG ServerModule::Lock() { return lock_count_.fetch_add(1, std::memory_order_acq_rel) + 1; }

LONG ServerModule::Unlock() {
    const LONG count = lock_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) OnLastUnlock();
    return count;
}

ServerModule* ServerModule::Current() { return current_module.load(std::memory_order_acquire); }

ServerLock::ServerLock() : module_(ServerModule::Current()) {
    if (module_) module_->Lock();
}

ServerLock::~ServerLock() {
    if (module_) module_->Unlock();
}

}  // namespace mv::atl
