#pragma once
// A dictionary refusing an operation. Both carry a handle of the dictionary
// that refused; a handler for the first also catches the second.

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

template <class D>
class NotSupportedOnDictionary {
public:
    explicit NotSupportedOnDictionary(const D& dictionary) : dictionary_(dictionary) {}
    const D& GetDictionary() const { return dictionary_; }

private:
    D dictionary_;
};

// A change asked of a dictionary or entry that cannot be changed.
template <class D>
class NotSupportedOnReadOnlyDictionary : public NotSupportedOnDictionary<D> {
public:
    explicit NotSupportedOnReadOnlyDictionary(const D& dictionary) : NotSupportedOnDictionary<D>(dictionary) {}
};

}  // namespace mv
