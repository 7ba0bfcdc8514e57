// The multilingual line's defaults: the connector component fills them when
// it is there; otherwise the built-in table follows the dictionaries that the
// connector, or the list files beside the program, name.

#include "engine/server/default_preferences_source.h"
#include "engine/server/tenzo_connector.h"

namespace mv {

namespace {

class ConnectorDefaults final : public DefaultPreferencesSource {
public:
    ConnectorDefaults() : connector_(TenzoConnector::Acquire()) {}

    bool FillFromOutside(IDispatch* preferences) override {
        if (!connector_->IsAvailable()) return false;
        connector_->FillDefaultPreferences(preferences);
        return true;
    }

    std::vector<std::u16string> BuiltInDictionaries() const override { return connector_->BuiltInDictionaries(); }

private:
    std::shared_ptr<TenzoConnector> connector_;
};

}  // namespace

std::shared_ptr<DefaultPreferencesSource> AcquireDefaultPreferencesSource() {
    return std::make_shared<ConnectorDefaults>();
}

}  // namespace mv
