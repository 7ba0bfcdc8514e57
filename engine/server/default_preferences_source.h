#pragma once
// Where an engine's default preferences come from besides the built-in
// table: the product line decides (see lines/<line>_default_preferences_source.cpp).
// The multilingual line asks the outside connector component, or reads the
// list files beside the program; the add-in line has neither.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace mv {

class DefaultPreferencesSource {
public:
    virtual ~DefaultPreferencesSource() = default;

    // True when an outside component filled the preferences: the built-in
    // defaults are then not written.
    virtual bool FillFromOutside(IDispatch* preferences) = 0;
    // The built-in dictionaries listed before the system dictionary.
    virtual std::vector<std::u16string> BuiltInDictionaries() const = 0;
};

// The line's source, shared by the engines of the process while any holds it.
std::shared_ptr<DefaultPreferencesSource> AcquireDefaultPreferencesSource();

}  // namespace mv
