#pragma once
// The process's link to the optional connector component: whether it is
// there, the defaults it fills in, and the dictionary lists it (or, without
// it, the engine folder's list files) names. One holder lives while any
// engine lives; engines share it through Acquire.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/server/tenzo_connector_interface.h"
#include "platform/com/com_ptr.h"

namespace mv {

class TenzoConnector {
public:
    // The process's holder, made and initialised when no engine holds one.
    static std::shared_ptr<TenzoConnector> Acquire();

    TenzoConnector() = default;
    TenzoConnector(const TenzoConnector&) = delete;
    TenzoConnector& operator=(const TenzoConnector&) = delete;

    // Fills the lists: from the connector when it is available, else from
    // the list files. A failing connector call leaves the lists empty.
    void Initialize();
    // Creates the component on first need (a failed creation is tried again
    // next time); true when it says it is available. Failures give false.
    bool IsAvailable();
    // The connector's defaults into the object; failures are ignored.
    void FillDefaultPreferences(IDispatch* preferences);

    std::vector<std::u16string> BuiltInDictionaries() const;
    std::vector<std::u16string> TechnicalDictionaryFiles() const;
    std::vector<std::u16string> TechnicalDictionaryNames() const;

private:
    bool IsAvailableLocked();
    bool InitializeFromConnectorLocked();

    mutable std::mutex mutex_;
    ComPtr<ITenzoConnector> connector_;
    std::vector<std::u16string> builtInDictionaries_;
    std::vector<std::u16string> technicalDictionaryFiles_;
    std::vector<std::u16string> technicalDictionaryNames_;
};

}  // namespace mv
