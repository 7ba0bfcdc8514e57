#pragma once
// The multilingual proxy's user-interface language, chosen once at start-up
// from the common preferences: the system's when "UseOSUserDefaultUILanguage"
// is set or missing, else the one "CurrentUILanguage" names (English for an
// unknown name); a missing name is written with the current language. The
// error pages, engine error texts and tray tip follow it.

namespace mv::webproxy {

// Returns the language it set (0 English, 1 Japanese, 2 Spanish). Throws
// client::RegistryEntryNotFound when the common preferences cannot be had.
int ChooseProxyUILanguage();

}  // namespace mv::webproxy
