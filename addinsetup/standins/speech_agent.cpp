/*
 * Speaks text by running an external speaker process, one at a time, and keeps the speaking rate
 * in the user's registry. TenzoSpeech::Command receives the requests and either opens the settings
 * window, stops the voice or starts a new one. The process id in "speaking" is the shared state:
 * Speak sets it and StopSpeaking ends and clears it. The rate is read afresh for each text, so a
 * change in the window takes effect from the next one.
 */
#include "addinsetup/standins/speech_agent.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

extern char** environ;

namespace mv::addinsetup {

namespace {

constexpr char kSettingsKey[] = "Software\\Merovance\\TenzoAgent";
constexpr char kRateValue[] = "Rate";
constexpr int kDefaultRate = 175;
constexpr int kSlowest = 80;
constexpr int kFastest = 450;

// The one voice speaking; a new text or a stop ends it.
pid_t speaking = 0;

// The check for a positive id matters, since kill with 0 would signal this program's own process
// group. A voice that finished by itself is also collected here, through waitpid.
void StopSpeaking() {
    if (speaking > 0) {
        ::kill(speaking, SIGTERM);
        ::waitpid(speaking, nullptr, 0);
    }
    speaking = 0;
}

void Speak(const std::string& text) {
    StopSpeaking();
    const std::vector<std::string> command = SpeechCommand(text, SpeechRate());
    std::vector<char*> argv;
    // These pointers refer to the strings in "command", which must stay alive and unchanged until
    // the spawn call returns.
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The voice gets /dev/null for its three standard streams, so it neither reads from nor writes
    // to those of this program.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Without a speaker on the machine the text goes unsaid.
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) speaking = child;
    posix_spawn_file_actions_destroy(&actions);
}

class SpeechSettingsWindow : public QDialog {
public:
    SpeechSettingsWindow() {
        setWindowTitle(QString::fromUtf8("音声読み上げの設定"));
        auto* layout = new QFormLayout(this);
        rate_ = new QSpinBox(this);
        rate_->setRange(kSlowest, kFastest);
        rate_->setSuffix(QString::fromUtf8(" 語／分"));
        layout->addRow(QString::fromUtf8("読み上げの速さ(&R):"), rate_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
        layout->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            SetSpeechRate(rate_->value());
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    // Reloads the stored rate on each opening, which discards a value left in the box by an
    // earlier Cancel.
    void Open() {
        rate_->setValue(SpeechRate());
        show();
        raise();
        activateWindow();
    }

private:
    QSpinBox* rate_;
};

// Built on first use, when a QApplication must already exist, and kept for the life of the
// process. Being a pointer, it has no destructor run at exit, after Qt may be gone.
SpeechSettingsWindow& SettingsWindow() {
    static auto* window = new SpeechSettingsWindow;
    return *window;
}

}  // namespace

// A missing key, a missing value or one that is not a REG_DWORD gives the default of 175.
int SpeechRate() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return kDefaultRate;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG status = RegQueryValueExA(key, kRateValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD) return kDefaultRate;
    // Values edited from outside are forced into range: 1000 gives 450, and 0xFFFFFFFF becomes -1
    // and gives 80.
    return std::clamp(static_cast<int>(value), kSlowest, kFastest);
}

void SetSpeechRate(int rate) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(std::clamp(rate, kSlowest, kFastest));
    RegSetValueExA(key, kRateValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::vector<std::string> SpeechCommand(const std::string& text, int rate) {
    // Any character beyond ASCII takes the Japanese voice.
    const bool japanese = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    // Each element is a separate argument and no shell is involved, so the text needs no quoting.
    // The "--" ends the options, so a text such as "-5 degrees" is spoken and not parsed as a
    // switch.
    return {"espeak-ng", "-s", std::to_string(rate), "-v", japanese ? "ja" : "en", "--", text};
}

HRESULT TenzoSpeech::Show() {
    SettingsWindow().Open();
    return S_OK;
}

// Unknown commands are accepted and ignored with S_OK. Speaking an empty text only stops the
// current voice.
HRESULT TenzoSpeech::Command(LONG command, BSTR text) {
    switch (command) {
        case kSpeechSettings: return Show();
        case kSpeechStop: StopSpeaking(); return S_OK;
        case kSpeechSpeak: {
            const std::string said = ToNarrow(std::u16string(BstrView(text)), CP_UTF8);
            if (said.empty()) {
                StopSpeaking();
            } else {
                Speak(said);
            }
            return S_OK;
        }
        default: return S_OK;
    }
}

ComPtr<IClassFactory> MakeTenzoSpeechFactory() { return atl::ClassFactory<TenzoSpeech>::Create(); }

}  // namespace mv::addinsetup
