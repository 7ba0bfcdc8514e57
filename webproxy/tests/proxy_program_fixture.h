#pragma once
// The PiloWebProxy program in its own process with the add-in line's real
// engine behind it (the registered helper library, engine locator and
// engine program): what the program tests of translated pages share.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/server/tests/program_test_support.h"
#include "interfaces/webserver.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "webproxy/prefs/proxy_pref_files.h"
#include "webproxy/tests/test_http_server.h"

namespace mv::webproxy::testing {

inline constexpr const char* kFont = "<FONT COLOR=\"#803030\">";

// The text between `before` and the next `after`; "(missing)" when absent.
inline std::string Between(const std::string& text, const std::string& before, const std::string& after) {
    const std::size_t start = text.find(before);
    if (start == std::string::npos) return "(missing)";
    const std::size_t end = text.find(after, start + before.size());
    if (end == std::string::npos) return "(missing)";
    return text.substr(start + before.size(), end - start - before.size());
}

// The processes of this test's registry running the named program.
inline std::vector<pid_t> ProgramProcesses(const std::string& program) {
    const char* registry = std::getenv("MEROVANCE_REGISTRY");
    const std::string mark = std::string("MEROVANCE_REGISTRY=") + (registry ? registry : "");
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::ifstream commandLine(folder + "/cmdline");
        std::string first;
        std::getline(commandLine, first, '\0');
        if (first.size() < program.size() + 1 || first.compare(first.size() - program.size() - 1, std::string::npos,
                                                                "/" + program) != 0)
            continue;
        std::ifstream environment(folder + "/environ");
        const std::string variables((std::istreambuf_iterator<char>(environment)), std::istreambuf_iterator<char>());
        if (variables.find(mark + '\0') != std::string::npos) found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

inline int ThreadCount(pid_t pid) {
    int count = 0;
    if (DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

class ProxyProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        UseOwnPortRange();
        using mv::testing::BuiltProgramPath;
        for (const auto& [program, argument] : Registrations()) {
            ASSERT_EQ(0, mv::testing::RunProgram(BuiltProgramPath(program), argument)) << program << " " << argument;
        }
        BrowserPrefFile().WriteString("ProxyExcludeDomains", "");
        com::SetLocalServersRunApart(true);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_PiloWebProxyApp, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloWebProxy,
                                         proxy_.ReleaseAndGetVoidAddressOf()));
        StartListening();
    }
    void TearDown() override {
        if (proxy_) proxy_->put_Running(0);
        proxy_.Reset();
        com::SetLocalServersRunApart(false);
        CoUninitialize();
    }

    // The programs and libraries registered before the proxy is created,
    // with their registration argument.
    virtual std::vector<std::pair<std::string, std::string>> Registrations() const {
        using mv::testing::BuiltProgramPath;
        return {{"PiloWebProxy", "-RegServer"},
                {"PiloEngine", "/RegServer"},
                {"mvregsvr", BuiltProgramPath("libTenzoEngineLocator.so")},
                {"mvregsvr", BuiltProgramPath("libTenzoHelper.so")}};
    }

    // Starts the proxy (again): it reads its settings at the start.
    void StartListening() {
        ASSERT_EQ(S_OK, proxy_->put_Running(1));
        ComPtr<IPiloWebProxy2> port;
        ASSERT_EQ(S_OK, proxy_->QueryInterface(IID_IPiloWebProxy2, port.ReleaseAndGetVoidAddressOf()));
        INT value = -1;
        ASSERT_EQ(S_OK, port->get_ServerPort(&value));
        port_ = static_cast<std::uint16_t>(value);
    }

    // The request line of a page of `serverPort` asked for through the proxy in the path form.
    std::string RequestFor(std::uint16_t serverPort, const std::string& command) const {
        return "GET http://127.0.0.1:" + std::to_string(port_) + "/English_toJapanese|" + command + "127.0.0.1:" +
               std::to_string(serverPort) + "/d/page.html HTTP/1.0\r\n\r\n";
    }

    // The page served as given, asked for through the proxy in the path form.
    std::string ThroughProxy(const std::string& response, const std::string& command = "TranslatePageHAndA|") {
        TestHttpServer server(TestHttpServer::Fixed(response));
        serverPort_ = server.Port();
        return Exchange(port_, RequestFor(server.Port(), command));
    }

    ComPtr<IPiloWebProxy> proxy_;
    std::uint16_t port_ = 0;
    std::uint16_t serverPort_ = 0;
};

}  // namespace mv::webproxy::testing
