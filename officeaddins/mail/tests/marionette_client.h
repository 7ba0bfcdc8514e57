#pragma once
// A small client of the mail program's remote protocol (started with
// --marionette and -remote-allow-system-access): scripts run in its chrome
// context, so a test can click the add-in's menu entries as a user would.

#include <nlohmann/json.hpp>

#include <string>

namespace mv::officeaddins::mail {

class MarionetteClient {
public:
    // Connects to 127.0.0.1:port and opens a session in the chrome context;
    // throws std::runtime_error when that fails.
    explicit MarionetteClient(int port);
    ~MarionetteClient();
    MarionetteClient(const MarionetteClient&) = delete;
    MarionetteClient& operator=(const MarionetteClient&) = delete;

    // Runs an asynchronous script (it ends by calling its last argument) and
    // returns the value it hands back; throws std::runtime_error with the
    // program's message on an error.
    nlohmann::json Run(const std::string& script, int timeoutMs = 60000);
    // A PNG of the main window.
    std::string Screenshot();
    // Scripts run in another of the program's windows from now on: the
    // first one that is not the current window. False when there is none.
    bool SwitchToAnotherWindow();

private:
    nlohmann::json Command(const std::string& name, const nlohmann::json& parameters);
    nlohmann::json Read();

    int m_socket = -1;
    int m_nextId = 1;
    std::string m_buffer;
};

}  // namespace mv::officeaddins::mail
