#pragma once
// The bar's extension: its id is fixed by the public key in its manifest,
// so the host manifest's allowed_origins and the host's own check agree.

#include <string_view>

#include "browserbar/host/bar_extension_id.h"

namespace mv::browserbar::host {

// The manifest's version, which the external-extension entry names.
inline constexpr std::string_view kExtensionVersion = "5.0";
// The name Chromium looks the host up by.
inline constexpr std::string_view kHostName = "pilo.browser_bar";

}  // namespace mv::browserbar::host
