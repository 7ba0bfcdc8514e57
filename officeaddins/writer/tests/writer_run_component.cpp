// A component of the test extension: dispatched as
// "service:mv.test.WriterRun?<key>", it runs the add-in's translation click
// on the active document inside the office, the way the word processor's
// buttons do, with a window that translates t as "〔t〕". Keys: "E" and "J"
// translate English or Japanese, translation only; "E2" and "J2" bilingual.
// What the window receives and every message go, a line each, to the file
// named by MV_WRITER_RUN_LOG.
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <uno/environment.h>
#include <uno/lbnames.h>

#include <cstdlib>
#include <fstream>

#include "officeaddins/writer/word_module.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/uno_text.h"
#include "platform/hosts/office/uno_writer.h"

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using namespace mv::officeaddins::writer;

// Opens the file in append mode for the one line and closes it when the temporary stream goes, so
// lines of successive runs add up and a finished line is already out if the office stops later.
// Without the environment variable nothing is written.
void Log(const char* kind, const std::u16string& text) {
    const char* path = std::getenv("MV_WRITER_RUN_LOG");
    if (!path) return;
    std::ofstream(path, std::ios::app)
        << kind << '\t'
        << rtl::OUStringToOString(mv::office::ToOUString(text), RTL_TEXTENCODING_UTF8).getStr() << '\n';
}

// Answers every request with success, so a run goes through all its segments without a translation
// window or a user.
class EchoWindow : public WordTransWindow {
public:
    bool CreateTransWindow(std::int16_t) override { return true; }
    void ReleaseTransWindow() override {}
    bool ShowTransWindow(std::u16string& title, std::int32_t) override {
        Log("title", title);
        return true;
    }
    void SetTransOutputMode(std::int32_t) override {}
    bool StopTransWindow() override { return true; }
    // The positive result lets the module write the translation into the document: "abc" is logged
    // as sent and comes back as "〔abc〕".
    std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated) override {
        Log("sent", text);
        translated = u"〔" + text + u"〕";
        return 1;
    }
};

// Messages become log lines instead of boxes, so no run waits for somebody to press OK.
class LoggedMessages : public WordMessages {
public:
    void ShowMessage(const std::u16string& text) override { Log("message", text); }
    // The number and the description are dropped. The module passes an empty place, so an error it
    // reports is logged as "error" with nothing after the tab.
    void ReportAddinError(int, const std::string&, const std::u16string& place) override { Log("error", place); }
};

rtl::OUString ImplementationName() { return rtl::OUString::createFromAscii("mv.test.comp.WriterRun"); }

// The sequence copies the element, so handing it the address of a local is fine.
css::uno::Sequence<rtl::OUString> ServiceNames() {
    const rtl::OUString name = rtl::OUString::createFromAscii("mv.test.WriterRun");
    return css::uno::Sequence<rtl::OUString>(&name, 1);
}

class WriterRun : public cppu::WeakImplHelper2<css::task::XJobExecutor, css::lang::XServiceInfo> {
public:
    explicit WriterRun(Reference<css::uno::XComponentContext> context) : context_(std::move(context)) {}

    // The first letter picks the direction and a '2' in second place the bilingual output: "J2" is
    // Japanese to English with the source kept. A key that doesn't start with "J", even an empty
    // one, means English to Japanese. The length test keeps a one-letter key from being read past
    // its end.
    void SAL_CALL trigger(const rtl::OUString& key) override {
        try {
            auto application = mv::office::MakeUnoWriterApplication(context_);
            EchoWindow window;
            LoggedMessages messages;
            // The module keeps references to the application, window and messages, so all three
            // are declared before it and outlive it.
            PiloAddinWordModule module(*application, window, messages);
            const bool bilingual = key.getLength() > 1 && key[1] == u'2';
            module.TranslateClick(key.startsWith("J") ? kJapaneseToEnglish : kEnglishToJapanese, bilingual);
        } catch (const mv::office::OfficeError&) {
            // TranslateClick handles office errors itself, so one that arrives here comes from
            // making the application.
            Log("error", u"no application");
        }
    }

    rtl::OUString SAL_CALL getImplementationName() override { return ImplementationName(); }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override { return cppu::supportsService(this, name); }
    css::uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override { return ServiceNames(); }

private:
    Reference<css::uno::XComponentContext> context_;
};

// The class reaches XInterface through more than one base, so the cast names the one to use. A new
// object has a count of zero, and the returned Reference takes the first hold on it.
Reference<css::uno::XInterface> SAL_CALL Create(const Reference<css::uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new WriterRun(context));
}

// The helper walks the rows until it meets the null one, which therefore has to stay last.
const cppu::ImplementationEntry kEntries[] = {
    {Create, ImplementationName, ServiceNames, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// The office finds this function by its plain C name, hence extern "C" and the export. The helper
// returns a factory for the row whose implementation name equals the name asked for.
extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void* service_manager,
                                                          void* registry_key) {
    return cppu::component_getFactoryHelper(name, service_manager, registry_key, kEntries);
}

// Tells the loader which C++ binding this library was built for, so that the office knows how to
// call its objects.
extern "C" SAL_DLLPUBLIC_EXPORT void component_getImplementationEnvironment(const char** environment,
                                                                           uno_Environment**) {
    *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
