// PiloTQConfigure: the proxies' configuration applets.

#include "addinsetup/standins/configure_applet.h"

int main(int argc, char** argv) { return mv::addinsetup::RunConfigureApplet(argc, argv); }
