// The manager's user-dictionary editing facet: new dictionary files, new
// entries, checks, and changes to a configured user dictionary.

#include <cstdio>
#include <filesystem>

#include "engine/base/string_conversions.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/ud_entry_conversion.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/dictionary/dictionary_interface.h"
#include "engine/server/com_entry_point.h"
#include "engine/server/decore_prefs_access.h"
#include "engine/server/user_dictionary_table.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "engine/userdict/com/ud_file_object.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// Only the last path component counts, so a dot in a folder name is no extension: "a.mvuej/b"
// gives the file "b" and false. The extension runs from the last dot, so "words.mvuej.bak" yields
// ".bak" and fails, while "Words.MVUEJ" passes.
bool HasUserDictionaryExtension(std::u16string_view name) {
    const std::size_t slash = name.find_last_of(u"/\\");
    const std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const std::u16string_view extension = file.substr(dot);
    const std::u16string_view wanted = u".mvuej";
    if (extension.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char16_t c = extension[i];
        // Adding 32 turns ASCII 'A'-'Z' into 'a'-'z'. Other characters are compared as they are,
        // so the result does not depend on the locale.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c != wanted[i]) return false;
    }
    return true;
}

// Wraps a plain record as a COM object, the form in which the file object takes entries. The cast
// names one base of the group explicitly, and the returned pointer keeps the group alive after the
// local one goes.
ComPtr<IDispatch> GroupOf(const UDEntryInOSS_EX& record) {
    ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
    return ComPtr<IDispatch>(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()));
}

}  // namespace

// The file object of the configured user dictionary of that name:
// E_INVALIDARG for a name not configured or not a user dictionary, E_FAIL
// for a dictionary without a file object.
ComPtr<IUDFile> FindUserDictionaryFile(IDispatch* preferences, const std::u16string& udName) {
    const DecorePrefsAccess access(preferences, nullptr, true);
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
    // names and numbers are parallel: names[i] belongs to numbers[i]. The number is what joins a
    // configured name to a dictionary in the settings.
    access.GetDictionaryNames(names, numbers);
    TranslationSettings settings;
    access.GetTranslationSettings(settings);
    for (const Dictionary_EX& dictionary : settings.dictionaries) {
        for (std::size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
            if (numbers[i] != dictionary.DictionaryNumber()) continue;
            // The comparison is exact, letter case included. A different name ends only the inner
            // loop, and the search goes on with the next dictionary.
            if (NarrowStringToWideString(names[i]) != udName) break;
            auto* browsing = dynamic_cast<UDBrowsingAndEditingInterface_*>(
                dictionary.GetInterfaceByName(interface_names::kUDBrowsingAndEditing));
            if (!browsing) throw HRESULT{E_INVALIDARG};
            ComPtr<IDispatch> object;
            // Attach takes over the reference that FileObject returns without adding one. A null
            // object leaves file empty, which ends in E_FAIL below.
            object.Attach(browsing->FileObject());
            ComPtr<IUDFile> file;
            if (object) object->QueryInterface(IidOf<IUDFile>(), file.ReleaseAndGetVoidAddressOf());
            if (!file) throw HRESULT{E_FAIL};
            return file;
        }
    }
    throw HRESULT{E_INVALIDARG};
}

// The result is only the file on disk: the dictionary object is dropped when the callback ends,
// and the caller gets no pointer to it.
HRESULT DictionaryBrowsingManager::CreateNewUserDictionary(BSTR fileName) {
    return MappingEntryPoint([&]() -> HRESULT {
        const std::u16string name(BstrView(fileName));
        // Checked before the path is touched, so a name with another extension is refused and its
        // file is not deleted.
        if (!HasUserDictionaryExtension(name)) return E_INVALIDARG;
        // A dictionary open in this process keeps its file and its entries;
        // no one opens the path while it is replaced.
        return MyFileROTImplementation::Instance().RunIfNotOpen(name.c_str(), [&]() -> HRESULT {
            return MappingEntryPoint([&]() -> HRESULT {
                // A file already at this path is deleted first, so that the open below does not
                // pick up its old entries.
                std::remove(ToNarrow(name, CP_ACP).c_str());
                ComPtr<IDispatch> created;
                created.Attach(OpenUserDictionaryDispatch(name, 0));
                return S_OK;
            });
        });
    });
}

// The new entry belongs to no dictionary yet; UpdateEntry with a null original adds it to one. The
// out pointer is cleared first, so a failed creation leaves null, and Detach hands the reference
// to the caller, who must release it.
HRESULT DictionaryBrowsingManager::NewEntry(IDispatch** udEntry) {
    if (!udEntry) return E_POINTER;
    *udEntry = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        *udEntry = UDStandaloneEntry::Create().Detach();
        return S_OK;
    });
}

// The entry is copied into a record and the record is checked as a group. The error object goes to
// both steps, so each can report to it, and the answer of Validate is returned unchanged.
HRESULT DictionaryBrowsingManager::ValidateEntry(IDispatch* udEntry, IDispatch* udEntryErrorInterface) {
    return MappingEntryPoint([&]() -> HRESULT {
        const UDEntryInOSS_EX record = CopyUDEntryToUDEntryGroup(udEntry, udEntryErrorInterface);
        const ComPtr<IDispatch> group = GroupOf(record);
        ComPtr<IUDEntryGroup> typed;
        group->QueryInterface(IidOf<IUDEntryGroup>(), typed.ReleaseAndGetVoidAddressOf());
        return typed->Validate(udEntryErrorInterface, udEntry);
    });
}

// Which of the two entries is null chooses the change: both given replaces, only the new one adds,
// only the original removes. With both null the result is S_OK, but the name is still looked up
// first, so an unknown dictionary fails even then.
HRESULT DictionaryBrowsingManager::UpdateEntry(BSTR udName, IDispatch* origUDEntry, IDispatch* newUDEntry,
                                               IDispatch* udEntryErrorInterface) {
    return MappingEntryPoint([&]() -> HRESULT {
        const std::u16string name(BstrView(udName));
        const ComPtr<IUDFile> file = FindUserDictionaryFile(preferences_.Get(), name);
        ComPtr<IDispatch> oldGroup;
        ComPtr<IDispatch> newGroup;
        // Both entries are converted before anything changes, and the file
        // replaces by adding before removing: a refused new entry leaves
        // the old one in place.
        if (newUDEntry) newGroup = GroupOf(CopyUDEntryToUDEntryGroup(newUDEntry, udEntryErrorInterface));
        // The original is converted without the error object, so whatever the caller finds there
        // concerns the new entry.
        if (origUDEntry) oldGroup = GroupOf(CopyUDEntryToUDEntryGroup(origUDEntry, nullptr));
        HRESULT result = S_OK;
        if (oldGroup && newGroup) {
            result = file->ReplaceEntry(oldGroup.Get(), newGroup.Get(), nullptr);
        } else if (newGroup) {
            result = file->AddEntry(newGroup.Get(), nullptr);
        } else if (oldGroup) {
            result = file->RemoveEntry(oldGroup.Get(), nullptr);
        } else {
            return S_OK;  // nothing changed: nobody is told
        }
        // This only adds a report for the caller; the result itself still goes through the check
        // below.
        if (result == UDFile::kEntryExists && udEntryErrorInterface) {
            ReportUDEntryValidationError(udEntryErrorInterface, newUDEntry, 0, 25, 0, nullptr);
        }
        if (FAILED(result)) return result;
        // Watchers are told only after the file has taken the change. They get the caller's own
        // entry objects, not the converted groups: a null original means an addition, a null new
        // entry a removal.
        NotifyDictionaryChanged(name, origUDEntry, newUDEntry);
        return S_OK;
    });
}

}  // namespace mv
