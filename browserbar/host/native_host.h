#pragma once
// The host program's frame pump. A reader thread takes frames from the
// input and posts the parsed messages to the thread that runs Run(): that
// thread is the band's apartment and the only one that writes the output.
// Frames that arrive together (one write of the page) are handed over as one
// batch, so what the band posts while serving them comes after all of them.
// Frames that are not a message are ignored; a truncated or refused frame
// ends the input as the port's end does.

#include <functional>
#include <string>

#include <json/value.h>

#include "platform/win32/types.h"

namespace mv::browserbar::host {

class NativeHost {
public:
    // Handles one message; answers go through Send().
    using Handler = std::function<void(NativeHost& host, const Json::Value& message)>;
    // Handles a thread message of the application's own range (WM_USER up
    // to WM_APP) posted to the serving thread.
    using PostedHandler = std::function<void(UINT message)>;

    NativeHost(int input, int output, Handler handler, PostedHandler posted = nullptr);
    NativeHost(const NativeHost&) = delete;
    NativeHost& operator=(const NativeHost&) = delete;

    // Serves messages until the input ends or Quit(); returns the exit code.
    int Run();
    // Writes one message frame; false when it is too large or the port is gone.
    bool Send(const Json::Value& message);
    void Quit();

private:
    int input_;
    int output_;
    Handler handler_;
    PostedHandler posted_;
};

}  // namespace mv::browserbar::host
