#pragma once
// The threads that background translations run on. A run goes to the worker
// that last finished one, or to a new one when all are busy; a worker whose
// run has ended waits for the next instead of ending. A caller translating
// sentence by sentence then pays neither for a thread nor for warming its
// caches (the allocator's, the word forms') on every call, and as many
// workers live as runs went on at once.

#include <functional>

namespace mv {

// Runs the job on a worker, which has joined the multi-threaded apartment,
// then `finished` there once the worker can be had for the next job. False
// when no thread could be started for it (neither is run).
bool RunOnTranslationWorker(std::function<void()> job, std::function<void()> finished);

}  // namespace mv
