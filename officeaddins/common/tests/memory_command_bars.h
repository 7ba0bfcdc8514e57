/*
 * Keeps command bars in plain maps so a test can set up a configuration, let the designer work on
 * it and compare the result. The application hands out a small forwarding object on each request,
 * and all of these lead to the same bars, so changes made through one are visible through the next
 * and to the test. Every change passes through one check first, which throws when the
 * configuration is marked read-only; reading still works then. The bars must outlive the
 * application and whatever it has handed out.
 */
#pragma once
// Command bars held in memory, as a program's configuration would hold them;
// a read-only configuration refuses every change as the office does.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_model.h"

namespace mv::officeaddins::testing {

// A bar's controls in display order; submenus hang below their control and are not bars of their
// own.
struct MemoryBar {
    std::u16string caption;
    std::vector<office::CommandBarControl> controls;
};

class MemoryCommandBars final : public office::CommandBars {
public:
    // Public so that tests can fill and inspect it directly, past the read-only check. Being a
    // sorted map, it yields the names in order of their text, not of creation.
    std::map<std::u16string, MemoryBar> bars;
    bool readOnly = false;
    // Counts successful stores; a refused one is not counted.
    int stores = 0;
    // Names stay here when their bar is deleted, so after a deletion this does not show that a bar
    // exists.
    std::set<std::u16string> shownAtTop;
    std::map<std::u16string, std::string> images;  // command → PNG path

    std::vector<std::u16string> Names() override {
        std::vector<std::u16string> names;
        for (const auto& [name, bar] : bars) names.push_back(name);
        return names;
    }
    bool Has(const std::u16string& bar) override { return bars.count(bar) != 0; }
    std::u16string Caption(const std::u16string& bar) override { return Find(bar).caption; }
    // Returns a copy. Changing it has no effect on the bar until the whole list is passed back
    // through Set.
    std::vector<office::CommandBarControl> Controls(const std::u16string& bar) override { return Find(bar).controls; }
    void Set(const std::u16string& bar, const std::u16string& caption,
             const std::vector<office::CommandBarControl>& controls) override {
        // Checked before anything is touched, so a refused call leaves the bars exactly as they
        // were.
        Refuse();
        // Creates the bar if it is new and otherwise replaces its caption and its complete control
        // list; nothing is merged.
        bars[bar] = {caption, controls};
    }
    void Delete(const std::u16string& bar) override {
        Refuse();
        // Deleting an unknown bar throws, so callers have to know that it exists. Removing an
        // unknown image, by contrast, passes silently.
        if (!bars.erase(bar)) throw office::OfficeError(office::OfficeErrorKind::IllegalArgument, "no such bar");
    }
    void Store() override {
        Refuse();
        ++stores;
    }
    void ShowDockedAtTop(const std::u16string& bar) override {
        Refuse();
        shownAtTop.insert(bar);
    }
    bool IsShownDockedAtTop(const std::u16string& bar) override { return shownAtTop.count(bar) != 0; }
    void SetImage(const std::u16string& command, const std::string& pngPath) override {
        Refuse();
        images[command] = pngPath;
    }
    bool HasImage(const std::u16string& command) override { return images.count(command) != 0; }
    void RemoveImage(const std::u16string& command) override {
        Refuse();
        images.erase(command);
    }

private:
    // Reading the caption or controls of an unknown bar throws instead of quietly creating an
    // empty one, as the map's index operator would.
    MemoryBar& Find(const std::u16string& bar) {
        auto it = bars.find(bar);
        if (it == bars.end()) throw office::OfficeError(office::OfficeErrorKind::IllegalArgument, "no such bar");
        return it->second;
    }
    void Refuse() {
        // Uses the general office error kind, which the add-ins report under number 1000.
        if (readOnly) throw office::OfficeError(office::OfficeErrorKind::Exception, "the configuration is read-only");
    }
};

// An application that offers only its command bars.
class BarsOnlyApplication final : public office::Application {
public:
    explicit BarsOnlyApplication(MemoryCommandBars& bars) : bars_(bars) {}
    std::unique_ptr<office::Document> ActiveDocument() override { return nullptr; }
    std::unique_ptr<office::Document> NewDocument(office::DocumentKind) override { return nullptr; }
    std::vector<std::unique_ptr<office::Document>> Documents() override { return {}; }
    std::unique_ptr<office::CommandBars> CommandBarsOf(office::DocumentKind) override {
        // The caller owns and destroys what it gets, so it receives a forwarder and not the bars
        // themselves, which belong to the test.
        return std::make_unique<Forward>(bars_);
    }
    bool Quit() override { return true; }

private:
    // Passes each call straight on and holds no state, so several can exist at once without
    // disagreeing. Errors thrown by the bars travel through it unchanged.
    class Forward final : public office::CommandBars {
    public:
        explicit Forward(MemoryCommandBars& bars) : bars_(bars) {}
        std::vector<std::u16string> Names() override { return bars_.Names(); }
        bool Has(const std::u16string& bar) override { return bars_.Has(bar); }
        std::u16string Caption(const std::u16string& bar) override { return bars_.Caption(bar); }
        std::vector<office::CommandBarControl> Controls(const std::u16string& bar) override {
            return bars_.Controls(bar);
        }
        void Set(const std::u16string& bar, const std::u16string& caption,
                 const std::vector<office::CommandBarControl>& controls) override {
            bars_.Set(bar, caption, controls);
        }
        void Delete(const std::u16string& bar) override { bars_.Delete(bar); }
        void Store() override { bars_.Store(); }
        void ShowDockedAtTop(const std::u16string& bar) override { bars_.ShowDockedAtTop(bar); }
        bool IsShownDockedAtTop(const std::u16string& bar) override { return bars_.IsShownDockedAtTop(bar); }
        void SetImage(const std::u16string& command, const std::string& path) override { bars_.SetImage(command, path); }
        bool HasImage(const std::u16string& command) override { return bars_.HasImage(command); }
        void RemoveImage(const std::u16string& command) override { bars_.RemoveImage(command); }

    private:
        MemoryCommandBars& bars_;
    };
    MemoryCommandBars& bars_;
};

}  // namespace mv::officeaddins::testing
