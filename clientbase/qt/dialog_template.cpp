/*
 * Finds dialog templates by name in tables that registration objects add when built and remove
 * when destroyed. The search takes these tables in order of registration and the framework's last,
 * so a program's template hides a framework one of the same name. Templates are not copied: a
 * returned pointer lasts only as long as the table's own storage.
 */
#include "clientbase/qt/dialog_template.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace mv::client {

namespace {

struct Registered {
    std::mutex lock;
    std::vector<DialogTemplateTable> tables;
};

// Built on first use, so static registration objects in other source files can register in
// whatever order they are initialised.
Registered& Tables() {
    static Registered registered;
    return registered;
}

const DialogTemplate* FindIn(const DialogTemplateTable& table, const std::string& name) {
    for (std::size_t i = 0; i < table.count; ++i) {
        if (name == table.templates[i].name) return &table.templates[i];
    }
    return nullptr;
}

}  // namespace

DialogTemplateRegistration::DialogTemplateRegistration(DialogTemplateTable table) : table_(table) {
    Registered& registered = Tables();
    std::lock_guard<std::mutex> hold(registered.lock);
    registered.tables.push_back(table_);
}

DialogTemplateRegistration::~DialogTemplateRegistration() {
    Registered& registered = Tables();
    std::lock_guard<std::mutex> hold(registered.lock);
    // A table is recognised by the address of its array, not by its contents.
    const auto found = std::find_if(registered.tables.begin(), registered.tables.end(),
                                    [&](const DialogTemplateTable& t) { return t.templates == table_.templates; });
    if (found != registered.tables.end()) registered.tables.erase(found);
}

std::string DialogTemplateName(int number, int language) {
    return std::to_string(number) + "+" + std::to_string(language) + "*10000";
}

const DialogTemplate* FindDialogTemplate(const std::string& name) {
    {
        Registered& registered = Tables();
        std::lock_guard<std::mutex> hold(registered.lock);
        for (const DialogTemplateTable& table : registered.tables) {
            if (const DialogTemplate* found = FindIn(table, name)) return found;
        }
    }
    return FindIn(FrameworkDialogTemplates(), name);
}

}  // namespace mv::client
