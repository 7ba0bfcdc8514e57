// PiloTouchSend: reads the text under the pointer in another program and
// hands it to the touch window as a touch record.
//
//   PiloTouchSend                            the text under the pointer
//                                            (accessibility, else the
//                                            primary selection), once
//   PiloTouchSend --hotkey                   stays running; the same at every
//                                            press of the hot key (Ctrl+Alt+D
//                                            unless the "HotKey" value of
//                                            Software\Merovance\PiloTouchSend says other)
//   PiloTouchSend --context TEXT --position N
//                                            TEXT (UTF-8) with the pointer
//                                            on its character N

#include <QCursor>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "quick/app/hot_key_x11.h"
#include "touch/sender/atspi_pointer_text.h"
#include "touch/sender/selection_pointer_text.h"
#include "touch/sender/touch_send_app.h"
#include "touch/sender/touch_sender.h"

using namespace mv::touch::sender;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: PiloTouchSend [--hotkey | --context TEXT --position N]\n");
    return 2;
}

// The text the command line gives.
class CommandLineText final : public PointerText {
public:
    CommandLineText(const char* text, std::size_t position) : text_(mv::ToWide(text, CP_UTF8)), position_(position) {}
    std::optional<PointedText> Read() override { return PointedTextAt(text_, position_); }

private:
    std::u16string text_;
    std::size_t position_;
};

// The desktop's accessibility interface, else the primary selection.
class PointerOrSelection final : public PointerText {
public:
    std::optional<PointedText> Read() override { return ReadFirst({&accessibility_, &selection_}); }

private:
    AtspiPointerText accessibility_{[] { return QCursor::pos(); }};
    SelectionPointerText selection_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* context = nullptr;
    long position = 0;
    bool hotKey = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--context") == 0 && i + 1 < argc) {
            context = argv[++i];
        } else if (std::strcmp(argv[i], "--position") == 0 && i + 1 < argc) {
            char* end = nullptr;
            position = std::strtol(argv[++i], &end, 10);
            if (!end || *end || position < 0) return Usage();
        } else if (std::strcmp(argv[i], "--hotkey") == 0) {
            hotKey = true;
        } else {
            return Usage();
        }
    }
    if (hotKey && context) return Usage();
    // Without a display only the command line can give a text.
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    mv::com::SetLocalServersRunApart(true);
    std::unique_ptr<PointerText> source;
    if (context)
        source = std::make_unique<CommandLineText>(context, static_cast<std::size_t>(position));
    else
        source = std::make_unique<PointerOrSelection>();
    TouchSendApp sender(*source, SendTouchRecord);
    int result = 0;
    if (!hotKey) {
        result = sender.SendOnce();
    } else {
        std::unique_ptr<mv::quick::GlobalHotKeys> keys = mv::quick::CreateDisplayHotKeys([&] { sender.OnHotKey(); });
        if (!keys || !sender.BindHotKey(*keys)) {
            std::fprintf(stderr, "PiloTouchSend: the hot key cannot be bound on this display\n");
            result = 1;
        } else {
            result = app.exec();
            keys->Unregister(kSenderHotKeyId);
        }
    }
    CoUninitialize();
    return result;
}
