// The mail proxy program: everything lives in its server library beside it.

#include "mailproxy/app/mail_proxy_program_entry.h"

int main(int argc, char** argv) { return PiloMailProxyProgramMain(argc, argv); }
