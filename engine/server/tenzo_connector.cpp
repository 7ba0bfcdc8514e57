#include "engine/server/tenzo_connector.h"

#include "engine/base/string_conversions.h"
#include "engine/server/dictionary_list_files.h"
#include "engine/server/engine_identity.h"
#include "platform/com/activation.h"

namespace mv {

namespace {

std::mutex holderMutex;
std::weak_ptr<TenzoConnector> holder;

}  // namespace

std::shared_ptr<TenzoConnector> TenzoConnector::Acquire() {
    std::lock_guard guard(holderMutex);
    if (std::shared_ptr<TenzoConnector> existing = holder.lock()) return existing;
    auto made = std::make_shared<TenzoConnector>();
    made->Initialize();
    holder = made;
    return made;
}

bool TenzoConnector::IsAvailableLocked() {
    if (!connector_) {
        if (std::u16string_view(engine_line::kConnectorProgId).empty()) return false;
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(engine_line::kConnectorProgId, &clsid))) return false;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITenzoConnector,
                                    connector_.ReleaseAndGetVoidAddressOf()))) {
            connector_ = nullptr;
            return false;
        }
    }
    LONG available = 0;
    if (FAILED(connector_->IsTenzoAvailable(&available))) return false;
    return available != 0;
}

bool TenzoConnector::IsAvailable() {
    std::lock_guard guard(mutex_);
    return IsAvailableLocked();
}

bool TenzoConnector::InitializeFromConnectorLocked() {
    try {
        Variant dictionaries;
        if (FAILED(connector_->GetBuitinDicts(&dictionaries))) return false;
        builtInDictionaries_ = SafeArrayToWideStrings(dictionaries);
        Variant names, paths, details;
        if (FAILED(connector_->GetEnableTechDictsWithDetail(&names, &paths, &details))) return false;
        std::vector<std::u16string> files = SafeArrayToWideStrings(paths);
        std::vector<std::u16string> titles = SafeArrayToWideStrings(names);
        technicalDictionaryFiles_ = std::move(files);
        technicalDictionaryNames_ = std::move(titles);
        return true;
    } catch (...) {
        return false;
    }
}

void TenzoConnector::Initialize() {
    std::lock_guard guard(mutex_);
    if (IsAvailableLocked()) {
        InitializeFromConnectorLocked();
        return;
    }
    builtInDictionaries_ = EngineBuiltInDictionaryList();
    const TechnicalDictionaryList& technical = EngineTechnicalDictionaryList();
    technicalDictionaryFiles_ = technical.files;
    technicalDictionaryNames_ = technical.names;
}

void TenzoConnector::FillDefaultPreferences(IDispatch* preferences) {
    std::lock_guard guard(mutex_);
    if (connector_) static_cast<void>(connector_->SetupDefaultPreferences(preferences));
}

std::vector<std::u16string> TenzoConnector::BuiltInDictionaries() const {
    std::lock_guard guard(mutex_);
    return builtInDictionaries_;
}

std::vector<std::u16string> TenzoConnector::TechnicalDictionaryFiles() const {
    std::lock_guard guard(mutex_);
    return technicalDictionaryFiles_;
}

std::vector<std::u16string> TenzoConnector::TechnicalDictionaryNames() const {
    std::lock_guard guard(mutex_);
    return technicalDictionaryNames_;
}

}  // namespace mv
