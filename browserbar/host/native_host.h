#pragma once
// The host program's frame pump. A reader thread takes frames from the
// input and posts each parsed message to the thread that runs Run(): that
// thread is the band's apartment and the only one that writes the output.
// Frames that are not a message are ignored; a truncated or refused frame
// ends the input as the port's end does.

#include <functional>
#include <string>

#include <json/value.h>

namespace mv::browserbar::host {

class NativeHost {
public:
    // Handles one message; answers go through Send().
    using Handler = std::function<void(NativeHost& host, const Json::Value& message)>;

    NativeHost(int input, int output, Handler handler);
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
};

}  // namespace mv::browserbar::host
