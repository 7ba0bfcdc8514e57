#pragma once
// A client's link to an office that accepts UNO connections on a loopback
// socket ("socket,host=127.0.0.1,port=N;urp;StarOffice.ComponentContext").

#include <memory>

#include "platform/hosts/office/office_model.h"

namespace mv::office {

class OfficeConnection {
public:
    // One attempt; throws OfficeError (NoConnect when nothing listens on the port).
    static std::unique_ptr<OfficeConnection> Connect(int port);
    ~OfficeConnection();
    OfficeConnection(const OfficeConnection&) = delete;
    OfficeConnection& operator=(const OfficeConnection&) = delete;

    Application& application();

private:
    friend struct OfficeConnectionAccess;
    struct Impl;
    explicit OfficeConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mv::office
