#include "webproxy/app/web_proxy_module.h"
#include "webproxy/app/webproxy_program_entry.h"
#include "webproxy/app/webproxy_server.h"

namespace mv::webproxy {

int RunProgram(const std::string& arguments) {
    MessageLoop loop;
    return RunWebProxyServer(arguments, loop);
}

}  // namespace mv::webproxy
