// The PiloWebProxy program in its own process when the engine cannot be
// had: without the helper library, and with the helper but no engine
// program. A translating command answers the engine-start page alone and
// the proxy goes on serving.

#include <gtest/gtest.h>

#include "webproxy/tests/proxy_program_fixture.h"

namespace mv::webproxy {
namespace {

using testing::Response;
using testing::TestHttpServer;

class EngineStartProgramTest : public testing::ProxyProgramTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter: whether the helper library and the engine locator are
    // registered (the engine program never is).
    std::vector<std::pair<std::string, std::string>> Registrations() const override {
        using mv::testing::BuiltProgramPath;
        if (!GetParam()) return {{"PiloWebProxy", "-RegServer"}};
        return {{"PiloWebProxy", "-RegServer"},
                {"mvregsvr", BuiltProgramPath("libTenzoEngineLocator.so")},
                {"mvregsvr", BuiltProgramPath("libTenzoHelper.so")}};
    }
};

TEST_P(EngineStartProgramTest, TranslatingCommandsAnswerTheEngineStartPageAlone) {
    const std::string page = "<HTML><BODY><P>I see the new books.</P></BODY></HTML>";
    TestHttpServer server(TestHttpServer::Fixed(Response("text/html", page)));
    for (const char* command : {"TranslatePage|", "TranslatePageInterlinear|", "TranslatePageHAndA|"}) {
        const std::string response = testing::Exchange(port_, RequestFor(server.Port(), command));
        // Nothing of the page or its head went before the error page.
        EXPECT_EQ(0u, response.find("HTTP/1.0 500 Internal Server Error\r\n")) << command << "\n" << response;
        EXPECT_EQ(std::string::npos, response.find("HTTP/1.", 1)) << command;
        EXPECT_NE(std::string::npos, response.find("Failed to start the Translation Engine")) << command;
        EXPECT_EQ(std::string::npos, response.find("new books")) << command;
    }
    // The proxy is still there: the page itself passes through.
    const std::string plain = testing::Exchange(
        port_, "GET http://127.0.0.1:" + std::to_string(server.Port()) + "/d/page.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(page, testing::Body(plain)) << plain;
}

INSTANTIATE_TEST_SUITE_P(HelperRegistered, EngineStartProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HelperWithoutEngine") : std::string("NoHelper");
                         });

}  // namespace
}  // namespace mv::webproxy
