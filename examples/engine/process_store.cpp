/*
 * Keeps one store and a count of its attachments under a mutex: Attach raises the count, Detach
 * lowers it and drops the store at zero.
 */
#include "examples/engine/process_store.h"

#include <shared_mutex>

namespace mv::examples {

ProcessStore& ProcessStore::Instance() {
    // Never destroyed: objects released while the process ends may still detach.
    static ProcessStore* instance = new ProcessStore();
    return *instance;
}

std::shared_ptr<ExampleStore> ProcessStore::Attach(const ExampleFiles& files) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        auto opened = std::make_shared<ExampleStore>();
        // A failed open leaves store_ null, so the next Attach tries the files again.
        if (!opened->Open(files.system, files.user, files.memo)) return nullptr;
        store_ = std::move(opened);
        attached_ = 0;
    }
    ++attached_;
    return store_;
}

bool ProcessStore::Detach(std::shared_ptr<ExampleStore>& store, bool save) {
    if (!store) return true;
    bool saved = true;
    if (save) {
        std::shared_lock reading(store->lock());
        saved = store->Save();
    }
    std::lock_guard lock(mutex_);
    // Two attachments count down 2, 1, 0, and the store goes at 0; a store other than the current
    // one leaves the count alone.
    if (store == store_ && --attached_ == 0) store_.reset();
    store.reset();
    return saved;
}

int ProcessStore::Attached() const {
    std::lock_guard lock(mutex_);
    return store_ ? attached_ : 0;
}

}  // namespace mv::examples
