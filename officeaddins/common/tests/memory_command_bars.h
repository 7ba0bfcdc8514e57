#pragma once
// Command bars held in memory, as a program's configuration would hold them;
// a read-only configuration refuses every change as the office does.

#include <map>
#include <string>
#include <vector>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_model.h"

namespace mv::officeaddins::testing {

struct MemoryBar {
    std::u16string caption;
    std::vector<office::CommandBarControl> controls;
};

class MemoryCommandBars final : public office::CommandBars {
public:
    std::map<std::u16string, MemoryBar> bars;
    bool readOnly = false;
    int stores = 0;

    std::vector<std::u16string> Names() override {
        std::vector<std::u16string> names;
        for (const auto& [name, bar] : bars) names.push_back(name);
        return names;
    }
    bool Has(const std::u16string& bar) override { return bars.count(bar) != 0; }
    std::u16string Caption(const std::u16string& bar) override { return Find(bar).caption; }
    std::vector<office::CommandBarControl> Controls(const std::u16string& bar) override { return Find(bar).controls; }
    void Set(const std::u16string& bar, const std::u16string& caption,
             const std::vector<office::CommandBarControl>& controls) override {
        Refuse();
        bars[bar] = {caption, controls};
    }
    void Delete(const std::u16string& bar) override {
        Refuse();
        if (!bars.erase(bar)) throw office::OfficeError(office::OfficeErrorKind::IllegalArgument, "no such bar");
    }
    void Store() override {
        Refuse();
        ++stores;
    }

private:
    MemoryBar& Find(const std::u16string& bar) {
        auto it = bars.find(bar);
        if (it == bars.end()) throw office::OfficeError(office::OfficeErrorKind::IllegalArgument, "no such bar");
        return it->second;
    }
    void Refuse() {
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
        return std::make_unique<Forward>(bars_);
    }
    bool Quit() override { return true; }

private:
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

    private:
        MemoryCommandBars& bars_;
    };
    MemoryCommandBars& bars_;
};

}  // namespace mv::officeaddins::testing
