// Random hosts and addresses through the host words and the command window
// script: no crash; nothing raw from the request that could end the script's
// string or the script reaches the script; a host without selector stays
// whole and one with a selector keeps its command. The same bytes also come
// as a browser's request in the host and the path form, through the request
// parser and the script the proxy puts into the page it answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "webproxy/http/http_message.h"
#include "webproxy/tenzo/command_host.h"
#include "webproxy/tenzo/command_window.h"
#include "webproxy/tenzo/multi_request_dispatch.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Exactly the script's own quotes and tags: 6 in each opening, 2 in the first tag.
void CheckScript(const std::u16string& script) {
    std::size_t quotes = 0;
    std::size_t tags = 0;
    for (const char16_t c : script) {
        quotes += c == u'"';
        tags += c == u'<';
        Check(c != u'\\' && c != u'\r');
    }
    Check(quotes == 14 && tags == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    using namespace mv::webproxy;

    std::string pair;
    const bool selected = EngineSelectorOf(input, pair);
    const std::string rest = HostWithoutEngineSelector(input);
    Check(selected ? rest.size() < input.size() : rest == input);
    if (selected) Check(pair.find('_') == std::string::npos && pair.find('|') == std::string::npos);
    const int code = CommandCodeFromHost(input);
    if (code != 0) Check(!selected);

    const std::string encoded = EncodeScriptAddress(input);
    for (const char c : encoded) Check(c > 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>');
    const std::u16string script = CommandWindowScript(input, u"127.0.0.1:8080/");
    if (input.starts_with("f|")) {
        Check(script.empty());
    } else {
        CheckScript(script);
    }

    for (const std::string& head : {"GET http://" + input + " HTTP/1.0\r\nUser-Agent: Fuzz\r\n\r\n",
                                    "GET /" + input + " HTTP/1.0\r\nHost: 127.0.0.1:8080\r\nUser-Agent: Fuzz\r\n\r\n"}) {
        HTTPMessage request;
        try {
            request.ParseHead(head);
        } catch (const std::exception&) {
            continue;  // refused as a request: nothing reaches a page
        }
        const std::u16string pageScript = CommandWindowScriptForRequest(request, u"127.0.0.1:8080/");
        if (!pageScript.empty()) CheckScript(pageScript);
    }
    return 0;
}
