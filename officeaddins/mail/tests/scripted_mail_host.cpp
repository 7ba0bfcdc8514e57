// mv_mail_scripted_host: the add-in's host program with a translation window
// that records its calls and fails as a test tells it, for tests that drive
// the real mail program.
//
// MV_MAIL_WINDOW_LOG names a file each call is appended to as a line;
// MV_MAIL_WINDOW_SCRIPT a file with one line per window run, in order:
// "ok", "nocreate" (not registered), "notitle" (SetTitle raises),
// "result=N" (ExecuteTranslation answers N) or "hang" (the run never ends).
// Runs are counted across host processes by the "Create" lines of the log.
// MV_MAIL_TABLE_TWICE names a key whose row the table gives twice, so the
// extension meets an entry it cannot make.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "officeaddins/mail/addin_registration.h"
#include "officeaddins/mail/mail_host.h"
#include "officeaddins/mail/native_messaging.h"
#include "platform/com/apartment.h"

namespace {

using mv::officeaddins::mail::TransWindow;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class ScriptedWindow : public TransWindow {
public:
    bool CreateTransWindow(int direction) override {
        const int run = CountCreates();
        Log("Create " + std::to_string(direction));
        m_step = StepOf(run);
        return m_step != "nocreate";
    }
    bool ShowTransWindow(std::string_view title, long length) override {
        Log("SetTitle " + std::string(title));
        if (m_step == "notitle") return false;
        Log("StartTranslation " + std::to_string(length));
        return true;
    }
    void SetTransOutputMode(int generateMode) override { Log("SetGenerateMode " + std::to_string(generateMode)); }
    long TranslateByTransWindow(std::string_view text, std::string& translated) override {
        Log("ExecuteTranslation " + std::to_string(text.size()));
        if (m_step == "hang") {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        if (m_step.starts_with("result=")) {
            const long result = std::stol(m_step.substr(7));
            if (result <= 0) return result;
        }
        translated = "訳:" + std::string(text);
        return 1;
    }
    void StopTransWindow() override { Log("StopTranslation"); }
    void ReleaseTransWindow() override { Log("Release"); }

private:
    static void Log(const std::string& line) {
        std::ofstream(Env("MV_MAIL_WINDOW_LOG"), std::ios::app) << line << "\n";
    }
    static int CountCreates() {
        std::ifstream in(Env("MV_MAIL_WINDOW_LOG"));
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.starts_with("Create ") ? 1 : 0;
        return count;
    }
    static std::string StepOf(int run) {
        std::ifstream in(Env("MV_MAIL_WINDOW_SCRIPT"));
        std::string line;
        for (int i = 0; i <= run; ++i) {
            if (!std::getline(in, line)) return "ok";
        }
        return line;
    }

    std::string m_step = "ok";
};

}  // namespace

// Serves as MailHost::Serve does, the table's row of `key` given twice.
int ServeWithARowTwice(mv::officeaddins::mail::MailHost& host, const std::string& key) {
    using nlohmann::json;
    using namespace mv::officeaddins::mail;
    std::string message;
    while (ReadNativeMessage(std::cin, message) == ReadResult::Message) {
        json answer = json::parse(host.Handle(message));
        if (json::parse(message).value("cmd", "") == "table") {
            json& rows = answer["rows"];
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]["key"] == key) {
                    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1, rows[i]);
                    break;
                }
            }
        }
        const long long id = answer["id"].is_number_integer() ? answer["id"].get<long long>() : 0;
        ForEachAnswerPiece(answer.dump(), id, [](const std::string& piece) { WriteNativeMessage(std::cout, piece); });
    }
    return 0;
}

int main() {
    std::ios::sync_with_stdio(false);
    // The panel buttons reach their components through COM.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    mv::officeaddins::mail::MailHost host([] { return std::make_unique<ScriptedWindow>(); },
                                          mv::officeaddins::mail::kMaxIncomingMessage, [](bool mailTabOpen) {
                                              return mv::officeaddins::mail::MailAddinMayConnect(
                                                  mv::officeaddins::mail::kMailAddin2000, mailTabOpen);
                                          },
                                          mv::officeaddins::mail::kMailAddin2000.Shared());
    const std::string twice = Env("MV_MAIL_TABLE_TWICE");
    const int status = twice.empty() ? host.Serve(std::cin, std::cout) : ServeWithARowTwice(host, twice);
    std::cout.flush();
    return status;
}
