/*
 * Carries out one translation, or one request for alternate translations, on the calling thread.
 * Both entry points decode the preferences into settings, take the dictionary gate, then the file
 * locks of the dictionaries and archives in those settings, and build and run a markup or a plain
 * chain over the source and sink. The steps work through local objects that point at one another,
 * so the order of declaration matters: what a later object uses must be declared before it.
 */
#include "engine/server/translation_run.h"

#include <string>
#include <vector>

#include "engine/server/background_translation.h"
#include "platform/com/bstr.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/dictionary_list_prefs.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/translation_error_helper.h"
#include "engine/memory/tbe_dictionary.h"
#include "engine/translator/tbe_archive_set.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"
#include "engine/translator/dictionary_gate.h"
#include "engine/translator/file_lock_set.h"
#include "engine/server/nested_translation_engine.h"
#include "engine/translator/alternate_chains.h"
#include "engine/translator/mvejb_translator.h"
#include "engine/translator/sgml_mvejb_translator.h"
#include "engine/server/engine_identity.h"

namespace mv {

namespace {

constexpr LONG kSeverityWarning = 2;
// "Cannot open the dictionary '%s'" and "... in an unrecognized format".
constexpr LONG kCodeCannotOpenDictionary = 2;
constexpr LONG kCodeUnrecognizedDictionary = 6;

// The file locks a run holds: its dictionaries' and its open archives'. An
// archive closed by an earlier failure has no lock; its look-ups fail and
// are reported.
std::vector<SimpleFileLock_*> RunFileLocks(const TranslationSettings& settings) {
    std::vector<SimpleFileLock_*> locks;
    for (const Dictionary_EX& dictionary : settings.dictionaries) {
        auto* locking = dynamic_cast<DictionaryLockingInterface*>(dictionary.GetInterfaceByName(kLockingInterfaceName));
        if (locking) locks.push_back(locking->FileLock());
    }
    for (const ArchiveRepHandle& handle : settings.archives) {
        auto* archive = dynamic_cast<TBEDictionary*>(handle.Get());
        if (archive && archive->File() && archive->File()->IsOpen()) locks.push_back(archive->File());
    }
    // The dictionaries' locks come first, then the archives', neither sorted nor freed of
    // duplicates. The pointers are borrowed, not owned.
    return locks;
}

// An archive that fails during the run is reported as a warning naming its
// file; the run goes on without it.
void ReportArchiveFailure(IUnknown* errorInterface, const TBEDictionary& archive, std::exception_ptr failure) {
    if (!errorInterface) return;
    LONG code = kCodeCannotOpenDictionary;
    try {
        // Throwing the stored exception again is the way to sort it by type, and it ends here
        // whatever it is. A bad file or a wrong character set gives code 6; anything else, such as
        // std::bad_alloc, keeps the 2 set above. The pointer must not be null: rethrowing a null
        // exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (const TBE_File::TBEBadFileErrorException&) {
        code = kCodeUnrecognizedDictionary;
    } catch (const TBE_File::TBEWrongCharacterSetErrorException&) {
        code = kCodeUnrecognizedDictionary;
    } catch (...) {
    }
    const Variant name(std::u16string_view(ToWide(archive.Path(), CP_ACP)));
    ITranslationErrorHelper(errorInterface).ReportError(kSeverityWarning, code, &name);
}

// Publishes the chain for Terminate and Progress while it runs, and always
// takes it back before the chain goes.
class PublishedChain {
public:
    // The block gets a bare pointer, so the chain must be built and declared before this object.
    // C++ then destroys this object first, clearing the pointer while the chain still exists.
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
        // Each call passes the same two vectors, and the returned list refers to them, so a list
        // from an earlier call should not be used after the next one.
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

// The context's texts; a context without the string-array interface is no
// context, a failing read is thrown.
std::vector<std::u16string> ReadContextStringsOrThrow(IUnknown* context) {
    std::vector<std::u16string> strings;
    if (!context) return strings;
    ComPtr<IStringArrayTranslationContext> texts;
    if (FAILED(context->QueryInterface(IidOf<IStringArrayTranslationContext>(), texts.ReleaseAndGetVoidAddressOf())) ||
        !texts) {
        return strings;
    }
    UINT count = 0;
    ThrowIfFailed(texts->GetStringCount(&count));
    for (UINT i = 0; i < count; ++i) {
        Bstr text;
        // There is no partial list: if the third of five texts fails, the exception drops the two
        // already collected.
        ThrowIfFailed(texts->GetString(i, text.ReleaseAndGetAddressOf()));
        strings.push_back(text.Str());
    }
    return strings;
}

}  // namespace

std::vector<std::u16string> ReadStartContextStrings(IUnknown* startContext) {
    // A context that cannot be read is no context; nothing is reported.
    try {
        return ReadContextStringsOrThrow(startContext);
    } catch (...) {
        return {};
    }
}

void RunTranslation(RunBlock& block) {
    IDispatch* errorInterface = block.objects[RunBlock::kErrorInterface].Get();
    DecorePrefsAccess preferences(block.objects[RunBlock::kPreferences].Get(), errorInterface, false);
    TranslationSettings settings;
    // The settings are filled before the gate is taken because their archives decide how it is
    // taken. They are declared before the locks because the locks belong to the dictionaries and
    // archives they hold.
    preferences.GetTranslationSettings(settings);

    // Released in reverse: the lock users first, then the gate.
    DictionaryGateHold gate;
    gate.Take(settings.archives);
    if (!settings.archives.empty()) {
        // The archive set is shared by the whole process, so its reporter is replaced only once
        // this run has the gate. A run without archives leaves the reporter as it is.
        TBE_ArchiveSet::Instance().SetFailureReporter(
            [errorInterface](const TBEDictionary& archive, std::exception_ptr failure) {
                ReportArchiveFailure(errorInterface, archive, failure);
            });
    }
    FileLockSet locks(RunFileLocks(settings));

    ClientDictionaryNumbers clientNumbers(preferences);
    // The chain can call this function during the run. It holds clientNumbers by reference, so
    // clientNumbers must outlive the chain.
    const PlainChainPreferences chainPreferences{preferences.HandleInputEMailPrefixes(),
                                                 [&clientNumbers] { return clientNumbers.Read(); }};
    IUnknown* source = block.objects[RunBlock::kSource].Get();
    IUnknown* sink = block.objects[RunBlock::kSink].Get();
    IUnknown* progress = block.objects[RunBlock::kProgress].Get();

    if (preferences.IsHTML() || preferences.IsSGML()) {
        MarkupChainPreferences markup;
        markup.html = preferences.IsHTML();
        // HTML wins when both flags are set: markup.html is then true and the document type
        // location keeps its default.
        if (!markup.html) markup.sgmlSchemeLocation = preferences.GetSGMLDocTypeFileURL();
        markup.baseURL = preferences.GetHTMLBaseURL();
        markup.startContext = ReadStartContextStrings(block.objects[RunBlock::kStartContext].Get());
        markup.gateHeldExclusively = gate.HeldExclusively();
        markup.attributeTranslator = MakeNestedEngineFactory(preferences.Preferences(), errorInterface);
        // The markup preferences take only the address of this sink, so it is declared before the
        // chain and outlives it.
        ErrorInterfaceMarkupSink schemeErrors(errorInterface);
        markup.errors = &schemeErrors;
        markup.lineRules = engine_line::kMarkupLineRules;
        SGMLMVEJBTranslator chain(chainPreferences, markup, source, sink, progress, settings);
        PublishedChain published(block, chain);
        chain.Run();
        // Leaving the block withdraws the published pointer first, then destroys the chain, then
        // the error sink; the file locks and the gate follow as the function ends.
        return;
    }
    MVEJBTranslator chain(chainPreferences, source, sink, progress, settings);
    PublishedChain published(block, chain);
    chain.Run();
}


// Follows the path of RunTranslation without a RunBlock: nothing publishes the chain for Terminate
// or Progress, and the chains get a null progress object. selStart and selEnd are handed on
// unchanged.
void RunAlternateTranslation(IDispatch* preferencesObject, IUnknown* source, IUnknown* sink, IUnknown* context,
                             IDispatch* errorInterface, std::uint32_t selStart, std::uint32_t selEnd) {
    DecorePrefsAccess preferences(preferencesObject, errorInterface, false);
    TranslationSettings settings;
    preferences.GetTranslationSettings(settings);

    // Released in reverse: the lock users first, then the gate.
    DictionaryGateHold gate;
    gate.Take(settings.archives);
    FileLockSet locks(RunFileLocks(settings));

    ClientDictionaryNumbers clientNumbers(preferences);
    const PlainChainPreferences chainPreferences{preferences.HandleInputEMailPrefixes(),
                                                 [&clientNumbers] { return clientNumbers.Read(); }};
    if (preferences.IsHTML() || preferences.IsSGML()) {
        MarkupChainPreferences markup;
        markup.html = preferences.IsHTML();
        if (!markup.html) markup.sgmlSchemeLocation = preferences.GetSGMLDocTypeFileURL();
        markup.baseURL = preferences.GetHTMLBaseURL();
        markup.startContext = ReadContextStringsOrThrow(context);
        markup.gateHeldExclusively = gate.HeldExclusively();
        markup.attributeTranslator = MakeNestedEngineFactory(preferences.Preferences(), errorInterface);
        ErrorInterfaceMarkupSink schemeErrors(errorInterface);
        markup.errors = &schemeErrors;
        markup.lineRules = engine_line::kMarkupLineRules;
        SGMLMVEJAltTranslator chain(chainPreferences, markup, source, sink, nullptr, settings, selStart, selEnd);
        chain.Translate();
        return;
    }
    MVEJAltTranslationChain chain(chainPreferences, source, sink, nullptr, settings, selStart, selEnd);
    chain.Translate();
}

void RunReportingErrors(RunBlock& block) {
    try {
        RunTranslation(block);
    } catch (...) {
        // Must be called inside the handler, since it is passed no exception and has to find the
        // current one. The bare throw then passes on the same exception with its type intact.
        ReportCaughtException(block.objects[RunBlock::kErrorInterface].Get());
        throw;
    }
}

}  // namespace mv
