#pragma once
// The text under the pointer in another program, as the touch sender reads
// it, and the touch record built from it for the touch window.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace mv::touch::sender {

// Bounds of what is sent: the context around the pointer and the rest of
// the pointer's line, in UTF-16 units (both fit the window's buffers in code
// page 932).
inline constexpr std::size_t kContextLimit = 3000;
inline constexpr std::size_t kRestOfLineLimit = 120;

struct PointedText {
    std::u16string context;  // the line or paragraph around the pointer
    std::size_t position = 0;  // the pointer's UTF-16 index in context
    std::u16string word;     // key-1: the word at the pointer
    std::u16string rest;     // key-2: from the word to the end of its line
};

// Where the text comes from: the desktop's accessibility interface, the
// selection, or a script in tests.
class PointerText {
public:
    virtual ~PointerText() = default;
    // None when this source finds no text at the pointer.
    virtual std::optional<PointedText> Read() = 0;
};

// The text of the first source that finds one.
std::optional<PointedText> ReadFirst(std::initializer_list<PointerText*> sources);

// Word and rest of line at a position of a context, the context cut to its
// bound around the position.
PointedText PointedTextAt(std::u16string context, std::size_t position);

// The touch record in code page 932: position 0x01 key-1 0x02 key-2 0x03
// context, the position counted in characters of the converted context (a
// double-byte character counts one).
std::string BuildTouchRecord(const PointedText& text);

}  // namespace mv::touch::sender
