#include "clientbase/appbase/idle_owner.h"

#include <algorithm>

namespace mv::client {

IdleOwner::IdleOwner() { idlers_.reserve(100); }

bool IdleOwner::RunIdlers() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The walk goes over a copy, so idlers may change the list from inside
    // their OnIdle; after a removal each remaining entry is checked again.
    const std::vector<Idler*> snapshot = idlers_;
    const unsigned long startGeneration = generation_;
    bool wantsMore = false;
    for (Idler* idler : snapshot) {
        if (generation_ != startGeneration && std::find(idlers_.begin(), idlers_.end(), idler) == idlers_.end()) {
            continue;
        }
        if (idler->OnIdle()) wantsMore = true;
    }
    return wantsMore;
}

void IdleOwner::AddIdler(Idler* idler) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    idlers_.push_back(idler);
}

void IdleOwner::RemoveIdler(Idler* idler) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto found = std::find(idlers_.begin(), idlers_.end(), idler);
    if (found == idlers_.end()) return;
    idlers_.erase(found);
    ++generation_;
}

void IdleOwner::RemoveAllIdlers() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    idlers_.clear();
    ++generation_;
}

}  // namespace mv::client
