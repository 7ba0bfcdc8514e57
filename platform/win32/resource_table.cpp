// The process's table of compiled resources and their look-up.

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/resource_lookup.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"

namespace mv::win32 {

namespace {

// Only zero-initialised data here: blocks register before dynamic
// initialisation and may unregister after static destruction.
ResourceBlock* g_blocks = nullptr;

// Created on first use and never deleted, so it is there however early or late a block comes or
// goes.
std::mutex& BlockMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Remembers which module each block belongs to, filled in by FindResourceEntries. Use it only with
// BlockMutex held.
std::map<const ResourceBlock*, HMODULE>& BlockModules() {
    static auto* modules = new std::map<const ResourceBlock*, HMODULE>;
    return *modules;
}

// Lower is better. For a wanted Austrian German: the same is 0, neutral German 1, German of
// Germany 2, language-neutral 3, US English 4, other English 5, and French 6.
int Rank(LANGID entry, LANGID wanted) {
    if (entry == wanted) return 0;
    if (entry == MAKELANGID(PRIMARYLANGID(wanted), SUBLANG_NEUTRAL)) return 1;
    if (PRIMARYLANGID(entry) == PRIMARYLANGID(wanted)) return 2;
    if (PRIMARYLANGID(entry) == LANG_NEUTRAL) return 3;
    if (entry == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) return 4;
    if (PRIMARYLANGID(entry) == LANG_ENGLISH) return 5;
    return 6;
}

}  // namespace

// The list runs through the blocks' own next fields, so a block must stay in place until it is
// unregistered and must not be registered twice, which could close the list into a ring. The
// newest block is searched first.
void RegisterResourceBlock(ResourceBlock* block) {
    std::lock_guard guard(BlockMutex());
    block->next = g_blocks;
    g_blocks = block;
}

void UnregisterResourceBlock(ResourceBlock* block) {
    std::lock_guard guard(BlockMutex());
    // Walks the links instead of the blocks, so the head needs no case of its own. An unknown
    // block changes nothing.
    for (ResourceBlock** link = &g_blocks; *link; link = &(*link)->next) {
        if (*link == block) {
            *link = block->next;
            break;
        }
    }
    // A later block may get the same address and must not inherit this one's module.
    BlockModules().erase(block);
}

ResourceKey KeyFrom(LPCSTR text) {
    ResourceKey key;
    // Must come before text is read: a small number passed as a pointer is no address. Null counts
    // as the number 0 here.
    if (IS_INTRESOURCE(text)) {
        key.id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(text));
        return key;
    }
    // "#123" names the number 123, as on Windows.
    if (text[0] == '#' && text[1] != 0 && std::strspn(text + 1, "0123456789") == std::strlen(text + 1)) {
        key.id = static_cast<WORD>(std::strtoul(text + 1, nullptr, 10));
        return key;
    }
    // "#" alone or "#12a" ends up here as ordinary text.
    key.text = text;
    key.isText = true;
    return key;
}

// Numbers pass straight through; texts become UTF-8, so the "#123" rule is applied in one place
// for both character widths.
ResourceKey KeyFrom(LPCWSTR text) {
    if (IS_INTRESOURCE(text)) return KeyFrom(reinterpret_cast<LPCSTR>(text));
    const std::string narrow = ToNarrow(std::u16string_view(text, mv::WideLength(text)), CP_UTF8);
    return KeyFrom(narrow.c_str());
}

// A number and a text never match each other, and texts are compared without regard to case.
bool ResourceKey::Matches(WORD entryId, const char* entryText) const {
    if (isText) return entryText && _stricmp(entryText, text.c_str()) == 0;
    return !entryText && entryId == id;
}

// Gathers the matches under the lock and sorts them after it. The pointers lead into the blocks'
// own tables, so they hold only as long as those tables do.
std::vector<const ResourceEntry*> FindResourceEntries(HMODULE module, const ResourceKey& type,
                                                      const ResourceKey& name, LANGID language, DWORD& error) {
    if (!module) module = GetModuleHandleA(nullptr);
    std::vector<const ResourceEntry*> found;
    bool typeFound = false;
    {
        std::lock_guard guard(BlockMutex());
        for (ResourceBlock* block = g_blocks; block; block = block->next) {
            if (block->count == 0) continue;
            auto& modules = BlockModules();
            auto it = modules.find(block);
            // The module is looked up once per block, from the address of its entries. This runs
            // with the mutex held, which is not recursive, so ModuleFromAddress must not come back
            // to this table.
            if (it == modules.end()) it = modules.emplace(block, ModuleFromAddress(block->entries)).first;
            if (it->second != module) continue;
            for (std::size_t i = 0; i < block->count; ++i) {
                const ResourceEntry& entry = block->entries[i];
                if (!type.Matches(entry.typeId, entry.typeName)) continue;
                // Decides which error is reported below: the type is missing, or only the name
                // within it.
                typeFound = true;
                if (name.Matches(entry.nameId, entry.nameText)) found.push_back(&entry);
            }
        }
    }
    if (found.empty()) {
        error = typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
        return found;
    }
    if (language == 0) language = GetThreadUILanguage();
    // Stable, so entries of equal rank keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [&](const ResourceEntry* a, const ResourceEntry* b) {
        return Rank(a->language, language) < Rank(b->language, language);
    });
    error = ERROR_SUCCESS;
    return found;
}

}  // namespace mv::win32

using namespace mv::win32;

namespace {

HRSRC FindBest(HMODULE module, const ResourceKey& type, const ResourceKey& name, WORD language) {
    DWORD error = ERROR_SUCCESS;
    auto entries = FindResourceEntries(module, type, name, language, error);
    if (entries.empty()) {
        SetLastError(error);
        return nullptr;
    }
    // The handle is the entry's own address; nothing is allocated, and EntryOf turns it back.
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entries.front()));
}

const ResourceEntry* EntryOf(HRSRC resource) { return reinterpret_cast<const ResourceEntry*>(resource); }

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // KeyFrom would take null as the number 0, so it is refused first.
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindBest(module, KeyFrom(type), KeyFrom(name), 0);
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindBest(module, KeyFrom(type), KeyFrom(name), 0);
}

// Type comes before name here, the other way round from FindResourceA. Language 0 means the
// thread's UI language.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindBest(module, KeyFrom(type), KeyFrom(name), language);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindBest(module, KeyFrom(type), KeyFrom(name), language);
}

// The result points straight at the entry's data, without a copy, which is why LockResource has
// only to hand it back. The module is not needed, since the entry knows its data.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(EntryOf(resource)->data));
}

LPVOID LockResource(HGLOBAL resource) { return reinterpret_cast<LPVOID>(resource); }

// A size of 0 can also belong to an empty resource; only a null handle sets the error.
DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(EntryOf(resource)->size);
}

// LoadResource allocates nothing, so there is nothing to release; FALSE is this function's value
// for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }
