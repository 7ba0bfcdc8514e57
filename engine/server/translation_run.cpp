#include "engine/server/translation_run.h"

#include <string>
#include <vector>

#include "engine/server/background_translation.h"
#include "platform/com/bstr.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/translator/dictionary_gate.h"
#include "engine/translator/file_lock_set.h"
#include "engine/server/nested_translation_engine.h"
#include "engine/translator/mvejb_translator.h"
#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/server/engine_identity.h"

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

// The client's numbering of the run's dictionaries (positions in the
// preferences' dictionary list), read afresh for each sentence a fancy sink
// gets. The lists live here because the numbering refers to them.
class ClientDictionaryNumbers {
public:
    explicit ClientDictionaryNumbers(const DecorePrefsAccess& preferences) : preferences_(preferences) {}

    DictionaryList Read() {
        preferences_.GetDictionaryNames(names_, numbers_);
        return DictionaryList(names_, numbers_,
                              DictionaryListPrefs::GetDictionaryListFromPreferences(
                                  PrefsInterfaceWrapper(preferences_.Preferences())));
    }

private:
    const DecorePrefsAccess& preferences_;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> numbers_;
};

}  // namespace

std::vector<std::u16string> ReadStartContextStrings(IUnknown* startContext) {
    std::vector<std::u16string> strings;
    if (!startContext) return strings;
    // A context that cannot be read is no context; nothing is reported.
    try {
        ComPtr<IStringArrayTranslationContext> context;
        if (FAILED(startContext->QueryInterface(IidOf<IStringArrayTranslationContext>(),
                                                context.ReleaseAndGetVoidAddressOf())) ||
            !context) {
            return strings;
        }
        UINT count = 0;
        ThrowIfFailed(context->GetStringCount(&count));
        for (UINT i = 0; i < count; ++i) {
            Bstr text;
            ThrowIfFailed(context->GetString(i, text.ReleaseAndGetAddressOf()));
            strings.push_back(text.Str());
        }
    } catch (...) {
        strings.clear();
    }
    return strings;
}

void RunTranslation(RunBlock& block) {
    IDispatch* errorInterface = block.objects[RunBlock::kErrorInterface].Get();
    DecorePrefsAccess preferences(block.objects[RunBlock::kPreferences].Get(), errorInterface, false);
    TranslationSettings settings;
    preferences.GetTranslationSettings(settings);

    // Released in reverse: the lock users first, then the gate.
    DictionaryGateHold gate;
    gate.Take(settings.archives);
    FileLockSet locks(DictionaryFileLocks(settings.dictionaries));

    ClientDictionaryNumbers clientNumbers(preferences);
    const PlainChainPreferences chainPreferences{preferences.HandleInputEMailPrefixes(),
                                                 [&clientNumbers] { return clientNumbers.Read(); }};
    IUnknown* source = block.objects[RunBlock::kSource].Get();
    IUnknown* sink = block.objects[RunBlock::kSink].Get();
    IUnknown* progress = block.objects[RunBlock::kProgress].Get();

    if (preferences.IsHTML() || preferences.IsSGML()) {
        MarkupChainPreferences markup;
        markup.html = preferences.IsHTML();
        if (!markup.html) markup.sgmlSchemeLocation = preferences.GetSGMLDocTypeFileURL();
        markup.baseURL = preferences.GetHTMLBaseURL();
        markup.startContext = ReadStartContextStrings(block.objects[RunBlock::kStartContext].Get());
        markup.gateHeldExclusively = gate.HeldExclusively();
        markup.attributeTranslator = MakeNestedEngineFactory(preferences.Preferences(), errorInterface);
        ErrorInterfaceMarkupSink schemeErrors(errorInterface);
        markup.errors = &schemeErrors;
        markup.lineRules = engine_line::kMarkupLineRules;
        SGMLMVEJBTranslator chain(chainPreferences, markup, source, sink, progress, settings);
        PublishedChain published(block, chain);
        chain.Run();
        return;
    }
    MVEJBTranslator chain(chainPreferences, source, sink, progress, settings);
    PublishedChain published(block, chain);
    chain.Run();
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
