#pragma once
// TenzoQuick's own dialog templates (find, replace, the options pages and
// alert 115) join the framework's on first use.

namespace mv::quick {

void RegisterQuickDialogs();

}  // namespace mv::quick
