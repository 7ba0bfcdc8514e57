// The proxy program: everything lives in its server library beside it.

#include "webproxy/app/webproxy_program_entry.h"

int main(int argc, char** argv) { return WebProxyProgramMain(argc, argv) == 0 ? 0 : 1; }
