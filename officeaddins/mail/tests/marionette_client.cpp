/*
 * Talks to the mail program over a loopback TCP connection, one command at a time. Opening the
 * connection also starts a session and selects the chrome context, which later scripts rely on.
 * Each public call goes through Command, which sends a numbered request and blocks until Read
 * delivers the matching answer. Bytes received beyond one message wait in a shared buffer.
 */
#include "officeaddins/mail/tests/marionette_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace mv::officeaddins::mail {

using nlohmann::json;

MarionetteClient::MarionetteClient(int port) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0 || ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("cannot connect to the remote protocol");
    Read();  // the greeting
    Command("WebDriver:NewSession", {{"capabilities", json::object()}});
    Command("Marionette:SetContext", {{"value", "chrome"}});
}

MarionetteClient::~MarionetteClient() {
    if (m_socket >= 0) ::close(m_socket);
}

// Messages are "<length>:<json>".
json MarionetteClient::Read() {
    char chunk[65536];
    auto fill = [&] {
        const ssize_t got = ::recv(m_socket, chunk, sizeof(chunk), 0);
        // Zero means the other side closed the connection and a negative value an error; neither
        // can complete the message.
        if (got <= 0) throw std::runtime_error("the remote protocol closed");
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    };
    while (m_buffer.find(':') == std::string::npos) fill();
    const std::size_t colon = m_buffer.find(':');
    // The length counts bytes after the colon. For 13:[1,1,null,{}] the colon is at 2, so 16 bytes
    // must be buffered.
    const std::size_t length = std::stoul(m_buffer.substr(0, colon));
    while (m_buffer.size() < colon + 1 + length) fill();
    json message = json::parse(m_buffer.substr(colon + 1, length));
    // Anything behind this message belongs to the next one and stays.
    m_buffer.erase(0, colon + 1 + length);
    return message;
}

json MarionetteClient::Command(const std::string& name, const json& parameters) {
    const int id = m_nextId++;
    const std::string body = json::array({0, id, name, parameters}).dump();
    const std::string message = std::to_string(body.size()) + ":" + body;
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the test process. A partial send counts as failure too.
    if (::send(m_socket, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
        throw std::runtime_error("cannot write to the remote protocol");
    for (;;) {
        const json answer = Read();
        // Passes over messages that do not answer this request.
        if (!answer.is_array() || answer.size() != 4 || answer[1] != id) continue;
        if (!answer[2].is_null()) throw std::runtime_error(answer[2].dump());
        return answer[3];
    }
}

json MarionetteClient::Run(const std::string& script, int timeoutMs) {
    Command("WebDriver:SetTimeouts", {{"script", timeoutMs}});
    return Command("WebDriver:ExecuteAsyncScript", {{"script", script}, {"args", json::array()}})["value"];
}

std::string MarionetteClient::Screenshot() {
    return Command("WebDriver:TakeScreenshot", {{"full", false}})["value"].get<std::string>();
}

bool MarionetteClient::SwitchToAnotherWindow() {
    const json current = Command("WebDriver:GetWindowHandle", json::object())["value"];
    json handles = Command("WebDriver:GetWindowHandles", json::object());
    // Accepts the handles both as a bare array and wrapped in an object.
    if (handles.is_object()) handles = handles["value"];
    for (const json& handle : handles) {
        if (handle == current) continue;
        Command("WebDriver:SwitchToWindow", {{"handle", handle}, {"focus", false}});
        return true;
    }
    return false;
}

}  // namespace mv::officeaddins::mail
