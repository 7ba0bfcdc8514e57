#pragma once
// Windows share modes over open-file-description locks: each open claims
// shared locks on marker bytes far beyond any data (what it accesses, what it
// denies), and tests the markers of earlier opens first. The claim ends when
// the descriptor closes, however it is closed.

namespace mv::win32 {

struct ShareRequest {
    bool read = false;
    bool write = false;
    bool shareRead = true;
    bool shareWrite = true;
};

// False (errno EACCES) when an open of this or another process conflicts.
// A descriptor without read access can claim nothing and always succeeds.
bool ClaimShareMode(int fd, const ShareRequest& request);

}  // namespace mv::win32
