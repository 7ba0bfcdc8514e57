// Translation windows as an in-process COM server: a text t is translated as
// "〔t〕", and every call is appended as a line to $MV_ECHO_WINDOW_CALLS. The
// file "$MV_ECHO_WINDOW_CALLS.results" may hold lines "<n> <result>": the n-th
// text a window receives answers that result instead of 1, and the file
// "$MV_ECHO_WINDOW_CALLS.delay" a number of milliseconds each text takes.

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "officeaddins/suite/tests/echo_window.h"

namespace {

using mv::officeaddins::testing::RecordingDispatch;

using mv::officeaddins::testing::kEchoEnglishToJapaneseClass;
using mv::officeaddins::testing::kEchoJapaneseToEnglishClass;

struct Script {
    std::map<int, LONG> results;
    int texts = 0;
    std::u16string last;
    int delay = 0;
};

std::shared_ptr<Script> ReadScript(const std::string& calls) {
    auto script = std::make_shared<Script>();
    std::ifstream file(calls + ".results");
    int number = 0;
    LONG result = 0;
    while (file >> number >> result) script->results[number] = result;
    std::ifstream(calls + ".delay") >> script->delay;
    return script;
}

class Factory final : public mv::ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto object = mv::MakeComObject<RecordingDispatch>();
        const char* calls = std::getenv("MV_ECHO_WINDOW_CALLS");
        if (calls) object->callFile = calls;
        auto script = ReadScript(object->callFile);
        object->scripts[u"ExecuteTranslation"] = [script](std::vector<VARIANT*>& arguments) {
            ++script->texts;
            std::this_thread::sleep_for(std::chrono::milliseconds(script->delay));
            script->last = arguments.empty() ? u"" : mv::officeaddins::testing::StringArgument(arguments[0]);
            const auto scripted = script->results.find(script->texts);
            const LONG result = scripted == script->results.end() ? 1 : scripted->second;
            return RecordingDispatch::Answer{S_OK, mv::Variant(result)};
        };
        object->scripts[u"GetTranslatedText"] = [script](std::vector<VARIANT*>&) {
            return RecordingDispatch::Answer{S_OK, mv::Variant(u"〔" + script->last + u"〕")};
        };
        return object->QueryInterface(riid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                           void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != kEchoEnglishToJapaneseClass && clsid != kEchoJapaneseToEnglishClass) return CLASS_E_CLASSNOTAVAILABLE;
    mv::ComPtr<IClassFactory> factory(new Factory());
    return factory->QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
