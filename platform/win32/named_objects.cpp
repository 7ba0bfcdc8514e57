/*
 * Maps names to live kernel objects through one locked table of weak references. An object
 * therefore lives only as long as others hold it, and an expired entry counts as no object.
 * Callers normalise names first, since lookups compare them byte for byte.
 */
#include "platform/win32/named_objects.h"

#include <map>
#include <mutex>

#include "platform/win32/codepage.h"
#include "platform/win32/text.h"

namespace mv::win32 {

namespace {

struct NamedObjectTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};

NamedObjectTable& Table() {
    // Never deleted, so it stays usable while the process shuts down.
    static NamedObjectTable* table = new NamedObjectTable;
    return *table;
}

}  // namespace

std::string NormaliseObjectName(std::string name) {
    for (const char* prefix : {"Global\\", "Local\\"}) {
        const std::string_view p(prefix);
        if (name.size() >= p.size() && std::string_view(name).substr(0, p.size()) == p)
            return name.substr(p.size());
    }
    return name;
}

std::shared_ptr<KernelObject> FindOrAddNamedObject(
    const std::string& name, const std::function<std::shared_ptr<KernelObject>()>& make, bool& existed) {
    auto& table = Table();
    std::lock_guard guard(table.mutex);
    auto& slot = table.objects[name];
    if (auto object = slot.lock()) {
        existed = true;
        return object;
    }
    existed = false;
    // Called under the table lock, so two threads cannot both make the same name; make must not
    // use the table itself, or it deadlocks.
    auto object = make();
    if (object) slot = object;
    else table.objects.erase(name);
    return object;
}

std::shared_ptr<KernelObject> FindNamedObject(const std::string& name) {
    auto& table = Table();
    std::lock_guard guard(table.mutex);
    auto it = table.objects.find(name);
    return it == table.objects.end() ? nullptr : it->second.lock();
}

std::string ObjectNameFromWide(LPCWSTR name) {
    return mv::ToNarrow(std::u16string_view(name, static_cast<std::size_t>(lstrlenW(name))), CP_UTF8);
}

}  // namespace mv::win32
