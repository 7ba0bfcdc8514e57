#pragma once
// The store the engine objects of one process share. The first object that
// is initialised opens it from the data files; later ones attach to it, so
// nothing one of them changed is lost. Each TerminateEngine saves it and
// detaches; an object released without it detaches without saving. The last
// detach closes the store. Searches keep their own reference, so a store never goes away
// under a running search.

#include <cstdint>
#include <memory>
#include <mutex>

#include "examples/engine/example_files.h"
#include "examples/engine/example_store.h"

namespace mv::examples {

class ProcessStore {
public:
    static ProcessStore& Instance();

    // The open store, or one opened from `files`; null when the system file
    // cannot be loaded (or a file is over the store's size cap).
    std::shared_ptr<ExampleStore> Attach(const ExampleFiles& files);
    // Saves the user's part of `store` (when asked) and gives up the caller's
    // attachment (reset in every case). False when saving failed; the files
    // on disk are then those of before.
    bool Detach(std::shared_ptr<ExampleStore>& store, bool save = true);

    // How many attachments the open store has (0: none open).
    int Attached() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ExampleStore> store_;
    int attached_ = 0;
};

}  // namespace mv::examples
