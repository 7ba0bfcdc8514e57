#pragma once
// Thrown by value when a run is cancelled: by the source producer at its next
// refill, by the sink consumer at its next pull. The chain's caller maps it
// to E_ABORT.

namespace mv {

class UserCanceledException {};

}  // namespace mv
