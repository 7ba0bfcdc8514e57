#pragma once

namespace mv {

// Told by a look-up that headwords longer than the looked-up text, and
// beginning with it, may exist.
class MaybeAnyLongerCallback {
public:
    virtual void MaybeAnyLonger() = 0;

protected:
    ~MaybeAnyLongerCallback() = default;
};

}  // namespace mv
