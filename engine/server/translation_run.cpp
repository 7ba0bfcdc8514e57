#include "engine/server/translation_run.h"

#include <vector>

#include "engine/server/background_translation.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/translator/dictionary_gate.h"
#include "engine/translator/file_lock_set.h"
#include "engine/translator/mvejb_translator.h"

namespace mv {

namespace {

std::vector<SimpleFileLock_*> DictionaryFileLocks(const std::vector<Dictionary_EX>& dictionaries) {
    std::vector<SimpleFileLock_*> locks;
    for (const Dictionary_EX& dictionary : dictionaries) {
        auto* locking = dynamic_cast<DictionaryLockingInterface*>(dictionary.GetInterfaceByName(kLockingInterfaceName));
        if (locking) locks.push_back(locking->FileLock());
    }
    return locks;
}

// Publishes the chain for Terminate and Progress while it runs, and always
// takes it back before the chain goes.
class PublishedChain {
public:
    PublishedChain(RunBlock& block, MVEJBTranslator& chain) : block_(block) { block_.SetChain(&chain); }
    ~PublishedChain() { block_.SetChain(nullptr); }
    PublishedChain(const PublishedChain&) = delete;
    PublishedChain& operator=(const PublishedChain&) = delete;

private:
    RunBlock& block_;
};

}  // namespace

void RunTranslation(RunBlock& block) {
    IDispatch* errorInterface = block.objects[RunBlock::kErrorInterface].Get();
    DecorePrefsAccess preferences(block.objects[RunBlock::kPreferences].Get(), errorInterface, false);
    TranslationSettings settings;
    preferences.GetTranslationSettings(settings);

    // Released in reverse: the lock users first, then the gate.
    DictionaryGateHold gate;
    gate.Take(settings.archives);
    FileLockSet locks(DictionaryFileLocks(settings.dictionaries));

    // Marked-up input has no chain of its own yet; it runs as plain text.
    const PlainChainPreferences chainPreferences{preferences.HandleInputEMailPrefixes(), {}};
    MVEJBTranslator chain(chainPreferences, block.objects[RunBlock::kSource].Get(),
                          block.objects[RunBlock::kSink].Get(), block.objects[RunBlock::kProgress].Get(), settings);
    {
        PublishedChain published(block, chain);
        chain.Run();
    }
}

void RunReportingErrors(RunBlock& block) {
    try {
        RunTranslation(block);
    } catch (...) {
        ReportCaughtException(block.objects[RunBlock::kErrorInterface].Get());
        throw;
    }
}

}  // namespace mv
