// The designers of the test package: the word processor's and the
// spreadsheet's identities, with a translation click that only says it ran.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/package/designer_host.h"

namespace mv::officeaddins {

namespace {

class SayingDesigner final : public AddinDesigner {
public:
    SayingDesigner(AddinHost host, office::DocumentKind kind) : AddinDesigner(IdentityOf(host), kind) {}

protected:
    // A test may have the connection say so and take a while.
    void BeforeConnection(office::Application&) override {
        if (const char* pause = std::getenv("MV_TEST_CONNECT_PAUSE_MS")) {
            ShowAddinMessage(u"connecting", MessageIcon::Information);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
        }
    }
    void OnTranslate(std::int16_t direction) override {
        std::u16string text = u"translation click ";
        text += direction == 0 ? u"0" : u"1";
        text += toolbar().IsBilingualOutput() ? u" bilingual" : u" translation only";
        ShowAddinMessage(text, MessageIcon::Information);
        // A test may have the click go on holding the designer for a while,
        // then ask the office for a second box.
        if (const char* pause = std::getenv("MV_TEST_CLICK_PAUSE_MS")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause)));
            ShowAddinMessage(text + u" done", MessageIcon::Information);
        }
    }
    std::u16string PanelText() override {
        auto document = application()->ActiveDocument();
        return document ? document->CurrentSelection()->Text() : std::u16string();
    }
};

}  // namespace

std::vector<PackageDesigner> PackageDesigners() {
    return {
        {&IdentityOf(AddinHost::Word),
         [] { return std::make_unique<SayingDesigner>(AddinHost::Word, office::DocumentKind::Text); }},
        {&IdentityOf(AddinHost::Excel),
         [] { return std::make_unique<SayingDesigner>(AddinHost::Excel, office::DocumentKind::Spreadsheet); }},
    };
}

}  // namespace mv::officeaddins
