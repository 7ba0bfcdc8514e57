// The preferences editor program.

#include <cctype>
#include <cstdlib>
#include <string>

#include "options/app/tenzo_options_app.h"
#include "options/tenzo_options_info.h"

int main(int argc, char** argv) {
    // Registering and unregistering show nothing, so they need no display.
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        for (char& c : argument) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (argument.ends_with("regserver")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    mv::options::TenzoOptionsInfo info;
    mv::options::TenzoOptionsApp app(argc, argv);
    return app.Run();
}
