/*
 * Translates mail text with the engine of the chosen direction and lays out the result paragraph
 * by paragraph. CreateTransWindow must come first: it takes the engine from EngineSource, which
 * loads it on first use and keeps it for later calls. TranslateByTransWindow then hands the text
 * to FormTranslation, which splits it into paragraphs and calls the engine once for each.
 */
#include "officeaddins/mail/engine_window.h"

#include <dlfcn.h>

#include <vector>

#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "touch/jetrans/je_translation_engine.h"

namespace mv::officeaddins::mail {

struct EngineSource::Engine {
    ComPtr<ITranslationEngine3> m_engine;
};

namespace {

struct EngineOfDirection {
    const char* m_library;
    const char16_t* m_progId;
    CLSID m_clsid;
};

// Indexed by direction, so the order must stay: 0 is English to Japanese, 1 the reverse.
const EngineOfDirection kEngines[2] = {
    {"libPiloEngine.so", u"PiloEngine.TranslationEngine", CLSID_TranslationEngine},
    {"libPiloJETransEngine.so", u"PiloJETransEngine.TranslationEngine", jetrans::CLSID_JETranslationEngine},
};

using GetClassObjectEntry = HRESULT (*)(REFCLSID, REFIID, void**);

// The engine served by the library, which stays loaded for the process (its
// engine keeps threads and caches of its own).
ComPtr<ITranslationEngine3> FromLibrary(const std::filesystem::path& library, REFCLSID clsid) {
    ComPtr<ITranslationEngine3> engine;
    // Each early return hands back an empty pointer, which makes EngineOf try the registered
    // engine instead.
    if (!std::filesystem::exists(library)) return engine;
    // RTLD_NOW makes a library with unresolved functions fail here rather than during a
    // translation; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return engine;
    auto entry = reinterpret_cast<GetClassObjectEntry>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) return engine;
    ComPtr<IClassFactory> factory;
    if (FAILED(entry(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf())) || !factory) return engine;
    factory->CreateInstance(nullptr, IidOf<ITranslationEngine3>(), engine.ReleaseAndGetVoidAddressOf());
    return engine;
}

ComPtr<ITranslationEngine3> Registered(const char16_t* progId) {
    ComPtr<ITranslationEngine3> engine;
    CreateInstanceByProgId(progId, CLSCTX_ALL, IidOf<ITranslationEngine3>(), engine.ReleaseAndGetVoidAddressOf());
    return engine;
}

// The cast matters where char is signed: a UTF-8 byte above 0x7F would be negative and pass the
// comparison.
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The lines of a paragraph as one text for the engine: English lines joined
// by a space, others directly.
std::string JoinLines(const std::vector<std::string_view>& lines) {
    std::string joined;
    for (std::string_view line : lines) {
        // A space goes in only if both sides of the joint are ASCII: Hello and world become "Hello
        // world", two Japanese lines are joined directly. front() needs a line that is not empty,
        // which Paragraphs ensures.
        if (!joined.empty() && IsAscii(joined.back()) && IsAscii(line.front())) joined += ' ';
        joined += line;
    }
    return joined;
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// The paragraphs of the text, each as its lines.
std::vector<std::vector<std::string_view>> Paragraphs(std::string_view text) {
    // The lines are views into text, which must outlive the result. "A\r\nB\r\n\r\nC" gives the
    // paragraphs {A, B} and {C}; several blank lines in a row still make a single gap.
    std::vector<std::vector<std::string_view>> paragraphs;
    std::vector<std::string_view> current;
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimLineEnd(text.substr(0, end));
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (!current.empty()) paragraphs.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // The last paragraph usually has no blank line after it, so it is added here.
    if (!current.empty()) paragraphs.push_back(std::move(current));
    return paragraphs;
}

}  // namespace

bool FormTranslation(std::string_view text, int generateMode, const ParagraphTranslator& translate,
                     std::string& output) {
    // The result is built apart, so output stays untouched if a paragraph fails. Text without
    // paragraphs succeeds with an empty result.
    std::string formed;
    for (const auto& lines : Paragraphs(text)) {
        std::string translated;
        if (!translate(JoinLines(lines), translated)) return false;
        if (!formed.empty()) formed += "\r\n\r\n";
        if (generateMode == kGenerateBilingual) {
            // Bilingual output keeps the source lines as they were, not joined: lines A and B come
            // out one below the other, followed by the translation of "A B".
            for (std::string_view line : lines) formed.append(line).append("\r\n");
        }
        formed += translated;
    }
    output = std::move(formed);
    return true;
}

EngineSource::EngineSource(std::filesystem::path programFolder) : m_programFolder(std::move(programFolder)) {}

// Defined here because destroying the engine slots needs the complete Engine type.
EngineSource::~EngineSource() = default;

EngineSource::Engine* EngineSource::EngineOf(int direction) {
    if (direction != 0 && direction != 1) return nullptr;
    std::unique_ptr<Engine>& slot = m_engines[direction];
    // Only a success fills the slot, so a failed load is tried again at the next call. The
    // returned pointer belongs to the slot and must not outlive this object.
    if (!slot) {
        const EngineOfDirection& of = kEngines[direction];
        ComPtr<ITranslationEngine3> engine = FromLibrary(m_programFolder / of.m_library, of.m_clsid);
        if (!engine) engine = Registered(of.m_progId);
        if (!engine) return nullptr;
        slot = std::make_unique<Engine>();
        slot->m_engine = std::move(engine);
    }
    return slot.get();
}

bool EngineSource::Translate(Engine& engine, std::string_view text, std::string& translated) {
    const Bstr source(text);
    Bstr result;
    if (FAILED(engine.m_engine->Translate(source.Get(), result.ReleaseAndGetAddressOf()))) return false;
    translated = result.Utf8();
    // The engine ends a translation with its own line break.
    while (!translated.empty() && (translated.back() == '\n' || translated.back() == '\r')) translated.pop_back();
    return true;
}

bool EngineWindow::CreateTransWindow(int direction) {
    // A failed creation also drops the engine of an earlier call, so later translations return -99
    // instead of using the wrong direction.
    m_engine = m_engines ? m_engines->EngineOf(direction) : nullptr;
    return m_engine != nullptr;
}

// Nothing is displayed and both arguments are ignored; the answer is whether an engine was found.
bool EngineWindow::ShowTransWindow(std::string_view, long) { return m_engine != nullptr; }

// Returns 1 when done, 0 when a paragraph failed and -99 without an engine; translated changes
// only with 1.
long EngineWindow::TranslateByTransWindow(std::string_view text, std::string& translated) {
    if (!m_engine) return -99;
    std::string output;
    const bool done = FormTranslation(
        text, m_generateMode,
        [this](std::string_view paragraph, std::string& out) { return EngineSource::Translate(*m_engine, paragraph, out); },
        output);
    if (!done) return 0;
    translated = std::move(output);
    return 1;
}

}  // namespace mv::officeaddins::mail
