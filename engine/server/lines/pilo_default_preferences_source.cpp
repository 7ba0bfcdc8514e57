// The add-in line's defaults are always the built-in ones: no connector, no
// list files, and the system dictionary is the only built-in dictionary.

#include "engine/server/default_preferences_source.h"

namespace mv {

namespace {

class BuiltInDefaultsOnly final : public DefaultPreferencesSource {
public:
    bool FillFromOutside(IDispatch*) override { return false; }
    std::vector<std::u16string> BuiltInDictionaries() const override { return {}; }
};

}  // namespace

std::shared_ptr<DefaultPreferencesSource> AcquireDefaultPreferencesSource() {
    static const std::shared_ptr<DefaultPreferencesSource> only = std::make_shared<BuiltInDefaultsOnly>();
    return only;
}

}  // namespace mv
