#pragma once
// The exceptions of the clients' engine access, thrown by value. Failed COM
// results travel as plain HRESULTs beside them.

#include <string>

#include "platform/win32/types.h"

namespace mv::client {

// A program or component could not be had.
struct AppletCreationError {
    std::string name;  // its display name
};
// Its ProgID is not registered.
struct AppletCreationError_CannotBeFound : AppletCreationError {};
// It is registered but could not be created.
struct AppletCreationError_CannotBeStarted : AppletCreationError {};

// No engine object could be had.
struct TranslationEngineCreationError {};
// The engine spec gave no engine; code -1 when no code is known.
struct TranslationEngineCreationError_CannotBeStarted : TranslationEngineCreationError {
    LONG code = -1;
};

// No preferences object or preferences editor could be had.
struct TranslationPreferencesCreationError {};
// The engine gave no preferences, or the editor could not be created.
struct TranslationPreferencesCreationError_CannotBeStarted : TranslationPreferencesCreationError {};
// The engine names no preferences editor.
struct TranslationPreferencesCreationError_NotSupported : TranslationPreferencesCreationError {};
// The editor's ProgID is not registered.
struct TranslationPreferencesCreationError_CannotBeFound : TranslationPreferencesCreationError {};

}  // namespace mv::client
