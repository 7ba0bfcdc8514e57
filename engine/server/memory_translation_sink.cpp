/*
 * Gathers the pieces of a translation run by appending each one to a single string.
 */
#include "engine/server/memory_translation_sink.h"

#include "engine/server/com_entry_point.h"

namespace mv {

HRESULT MemoryTranslationSink::WriteCharacters(BSTR data) {
    return MappingEntryPoint([&]() -> HRESULT {
        std::u16string_view characters = BstrView(data);
        // Without a NUL, find gives npos and substr keeps everything.
        characters = characters.substr(0, characters.find(u'\0'));
        if (characters.size() > text_.max_size() - text_.size()) return E_FAIL;
        text_.append(characters);
        return S_OK;
    });
}

}  // namespace mv
