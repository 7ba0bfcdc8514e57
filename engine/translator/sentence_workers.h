#pragma once
// Threads shared by every translator of the process, on which a run
// translates the sentences it has collected ahead. The caller works on its
// own batch too, so that a batch always finishes, even while every worker is
// busy with other runs' batches. While the machine has no processors to
// spare, the caller does its batch alone. Workers start when a batch comes
// and end after a short idle spell.

#include <cstddef>
#include <functional>

namespace mv {

// Calls task(i) once for each i below count, on the caller's thread and on
// the workers', and returns when every call has returned. The task must not
// throw.
void ForEachOnSentenceWorkers(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace mv
