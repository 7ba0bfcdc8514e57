/*
 * Keeps one process-wide pair of texts behind a mutex, created on first use.
 */
#include "engine/base/diagnostic_text_buffers.h"

#include <mutex>
#include <utility>

namespace mv {

namespace {
std::mutex& TextsLock() {
    static std::mutex lock;
    return lock;
}
DiagnosticTexts& Texts() {
    static DiagnosticTexts texts;
    return texts;
}
}  // namespace

void SetDiagnosticTexts(std::string message, std::string shortForm) {
    std::lock_guard guard(TextsLock());
    Texts().message = std::move(message);
    Texts().shortForm = std::move(shortForm);
}

// The return value is copied before the guard unlocks, so message and short form come from the
// same call.
DiagnosticTexts CurrentDiagnosticTexts() {
    std::lock_guard guard(TextsLock());
    return Texts();
}

}  // namespace mv
