// The engine program: everything lives in its server library beside it.

#include "engine/server/engine_program_entry.h"

namespace {

// Exit statuses hold one byte here: a failure whose low byte is 0 must not
// read as success.
int ExitStatus(int result) {
    if (result == 0) return 0;
    const int low = result & 0xFF;
    return low != 0 ? low : 1;
}

}  // namespace

int main(int argc, char** argv) { return ExitStatus(TranslationEngineProgramMain(argc, argv)); }
