#pragma once
// A message box of the office: modal over the office's current window (or
// alone when it has none), with an OK button. A headless office answers it
// at once without showing it.

#include <string_view>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace mv::office {

enum class MessageBoxKind { Message, Information, Warning, Error };

// Returns when the user closed the box; throws OfficeError when it cannot be made.
void ShowMessageBox(const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context,
                    std::u16string_view title, std::u16string_view text, MessageBoxKind kind);

}  // namespace mv::office
