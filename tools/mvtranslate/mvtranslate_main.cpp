// Translates English text with the engine and prints what the engine returns.
//
//   mvtranslate "Hello. How are you?"
//   echo "Hello." | mvtranslate
//   mvtranslate --trace-parse "Hello."   (each sentence's parse result and
//                                          tree on standard error)
//   mvtranslate --html < page.html
//   mvtranslate --local-server "Hello."  (through the registered engine
//                                          program, in its own process)
//   mvtranslate --user-dictionary words.mvuej "I have a zorblax."
//
// The text is read as HTML (tags stay, the words between them and the ALT
// and TITLE texts are translated) with --html, or when it begins with
// "<!DOCTYPE html" or "<html" (after blanks, ignoring case); --text reads
// it as plain text whatever it begins with. --user-dictionary puts a user
// dictionary file in front of the engine's dictionaries (it may be given
// more than once). Options come before the text; an argument with a blank
// in it is text. The text is UTF-8: at the first byte that is not, the
// reading stops, the text before it is translated and the program ends
// with an error.
//
// The engine is the one built beside this program: its server library is
// loaded and asked for the engine's class object directly, so nothing is
// registered and a registered engine of another build is not picked up by
// mistake. Only when no library lies beside the program is the registered
// engine activated. The engine's reports go to standard error.
//
// The text streams through a background translation: it is read in pieces
// while the engine translates, and each sentence is printed as the engine
// hands it back, so a document of any size runs in bounded memory. Input
// that holds a NUL character is refused (a NUL is no text): the text before
// it is translated, the rest is not, and the exit status is 1.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/remote/remote.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/sync.h"

namespace {

using namespace mv;

constexpr std::size_t kReadBytes = 1 << 16;

// Prints each report of the engine on standard error and remembers whether
// one was an error, so that a failed run never exits as a success.
class ErrorPrinter final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    static constexpr LONG kSeverityError = 3;

    bool SawError() const { return sawError_.load(); }

    HRESULT LogError(LONG severity, LONG code, VARIANT, VARIANT, VARIANT, VARIANT, BSTR summary) override {
        if (severity >= kSeverityError) sawError_.store(true);
        std::cerr << "mvtranslate: engine report (severity " << severity << ", code " << code << ")";
        if (summary) std::cerr << ": " << ToNarrow(BstrView(summary), CP_UTF8);
        std::cerr << '\n';
        return S_OK;
    }

private:
    std::atomic<bool> sawError_{false};
};

// Where the UTF-8 text comes from: the command line or standard input.
class ByteInput {
public:
    explicit ByteInput(std::string arguments) : arguments_(std::move(arguments)), fromArguments_(true) {}
    ByteInput() = default;

    // Up to `size` bytes; 0 at the end.
    std::size_t Read(char* buffer, std::size_t size) {
        if (!peeked_.empty()) {
            const std::size_t count = std::min(size, peeked_.size());
            std::memcpy(buffer, peeked_.data(), count);
            peeked_.erase(0, count);
            return count;
        }
        if (!fromArguments_) return ReadStandardInput(buffer, size);
        const std::size_t count = std::min(size, arguments_.size() - next_);
        std::memcpy(buffer, arguments_.data() + next_, count);
        next_ += count;
        return count;
    }

    // The first bytes of the text, which Read still hands out.
    std::string_view Peek(std::size_t size) {
        while (peeked_.size() < size) {
            char buffer[256];
            const std::size_t wanted = std::min(sizeof buffer, size - peeked_.size());
            std::size_t count = 0;
            if (fromArguments_) {
                count = std::min(wanted, arguments_.size() - next_);
                std::memcpy(buffer, arguments_.data() + next_, count);
                next_ += count;
            } else {
                count = ReadStandardInput(buffer, wanted);
            }
            if (count == 0) break;
            peeked_.append(buffer, count);
        }
        return peeked_;
    }

private:
    // What is there now, not a full buffer: text arriving slowly down a pipe
    // is translated as it comes. 0 at the end (or on an error).
    static std::size_t ReadStandardInput(char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t count = ::read(STDIN_FILENO, buffer, size);
            if (count >= 0) return static_cast<std::size_t>(count);
            if (errno != EINTR) return 0;
        }
    }

    std::string arguments_;
    std::size_t next_ = 0;
    bool fromArguments_ = false;
    std::string peeked_;
};

// Whether the text begins, after blanks, with "<!DOCTYPE html" or "<html"
// (case ignored).
bool LooksLikeHtml(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string lower;
    for (char byte : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
    const auto isBlank = [](char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; };
    std::string_view rest = lower;
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (rest.starts_with("<!doctype") && rest.size() > 9 && isBlank(rest[9])) {
        rest.remove_prefix(9);
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        return rest.starts_with("html");
    }
    return rest.starts_with("<html") && (rest.size() == 5 || rest[5] == '>' || isBlank(rest[5]));
}

// The engine's preferences, to read and set by name.
HRESULT SettablePreferences(ITranslationEngine2* engine, ComPtr<ITranslationPreferences2>& settable) {
    ComPtr<IDispatch> preferences;
    const HRESULT result = engine->get_Preferences(preferences.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    if (!preferences || FAILED(preferences->QueryInterface(IidOf<ITranslationPreferences2>(),
                                                           settable.ReleaseAndGetVoidAddressOf()))) {
        return E_NOINTERFACE;
    }
    return S_OK;
}

// Marks the engine's preferences so that the run reads the text as HTML.
HRESULT SetHtmlInput(ITranslationEngine2* engine) {
    ComPtr<ITranslationPreferences2> settable;
    const HRESULT result = SettablePreferences(engine, settable);
    if (FAILED(result)) return result;
    Bstr name(std::u16string_view(u"HTML"));
    Bstr on(std::u16string_view(u"1"));
    return settable->put_Preference(name.Get(), on.Get());
}

// Puts the user dictionaries in front of the engine's dictionary list.
HRESULT AddUserDictionaries(ITranslationEngine2* engine, const std::vector<std::string>& paths) {
    ComPtr<ITranslationPreferences2> settable;
    HRESULT result = SettablePreferences(engine, settable);
    if (FAILED(result)) return result;
    const auto name = [](std::size_t index) { return Bstr(ToWide("Dictionary_" + std::to_string(index), CP_UTF8)); };
    std::vector<std::u16string> list;
    for (const std::string& path : paths) list.push_back(ToWide(std::filesystem::absolute(path).string(), CP_UTF8));
    for (std::size_t i = 0;; ++i) {
        Bstr value;
        if (FAILED(settable->get_Preference(name(i).Get(), value.ReleaseAndGetAddressOf()))) break;
        const std::u16string entry = value.Str();
        if (entry.empty()) break;
        list.push_back(entry);
    }
    list.emplace_back();  // ends the list
    for (std::size_t i = 0; i < list.size(); ++i) {
        Bstr value{std::u16string_view(list[i])};
        result = settable->put_Preference(name(i).Get(), value.Get());
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// The length of the longest prefix that ends with a whole UTF-8 sequence.
std::size_t WholeSequencesLength(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

// The offset of the first byte that does not begin or continue a well-formed
// UTF-8 sequence (overlong forms, surrogates and cut sequences included), or npos.
std::size_t FirstInvalidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < size) {
        const unsigned char lead = at(i);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > size) return i;
        if (at(i + 1) < low || at(i + 1) > high) return i;
        for (std::size_t k = 2; k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

// Hands the text to the engine piece by piece. Line breaks at the very end
// of the text are left out; a piece never ends inside a UTF-8 sequence.
class StreamingSource final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSource>> {
public:
    explicit StreamingSource(ByteInput input) : input_(std::move(input)) {}

    // Byte offset of a NUL that stopped the reading, or npos.
    std::size_t NulOffset() const { return nulOffset_.load(); }
    // Byte offset and value of a byte that is not UTF-8 and stopped the reading (npos: none).
    std::size_t InvalidOffset() const { return invalidOffset_.load(); }
    unsigned InvalidByte() const { return invalidByte_.load(); }

    HRESULT ReadCharacters(BSTR* data) override {
        if (!data) return E_POINTER;
        *data = nullptr;
        std::string piece;
        while (piece.empty() && !ended_) {
            char buffer[kReadBytes];
            const std::size_t count = input_.Read(buffer, sizeof buffer);
            if (count == 0) {
                ended_ = true;
                const std::size_t last = held_.find_last_not_of("\r\n");
                piece = last == std::string::npos ? std::string() : held_.substr(0, last + 1);
                held_.clear();
                break;
            }
            if (const void* nul = std::memchr(buffer, '\0', count)) {
                const auto before = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
                nulOffset_.store(consumed_ + before);
                ended_ = true;
                // The text before it is translated; the input ends there.
                piece = held_ + std::string(buffer, before);
                held_.clear();
                break;
            }
            consumed_ += count;
            held_.append(buffer, count);
            // Trailing line breaks wait until more text follows them, and so does
            // the start of a line that is all quoting marks and dashes so far: whether
            // "--" is a mail prefix or an option's own depends on what follows.
            std::size_t keep = held_.find_last_not_of("\r\n");
            keep = keep == std::string::npos ? 0 : keep + 1;
            if (keep > 0) {
                const std::size_t lineStart = held_.find_last_of('\n', keep - 1);
                if (lineStart != std::string::npos && held_.find_first_not_of(" ->", lineStart + 1) >= keep)
                    keep = lineStart + 1;
            }
            keep = WholeSequencesLength(std::string_view(held_).substr(0, keep));
            piece = held_.substr(0, keep);
            held_.erase(0, keep);
        }
        // Text that is not UTF-8 would come out as something else: the input ends before it.
        if (const std::size_t bad = FirstInvalidUtf8(piece); bad != std::string::npos) {
            invalidByte_.store(static_cast<unsigned char>(piece[bad]));
            invalidOffset_.store(emitted_ + bad);
            piece.resize(bad);
            held_.clear();
            ended_ = true;
        }
        emitted_ += piece.size();
        const std::u16string wide = ToWide(piece, CP_UTF8);
        *data = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return *data ? S_OK : E_OUTOFMEMORY;
    }

private:
    ByteInput input_;
    std::string held_;
    std::size_t consumed_ = 0;
    bool ended_ = false;
    std::atomic<std::size_t> nulOffset_{std::string::npos};
    std::size_t emitted_ = 0;
    std::atomic<std::size_t> invalidOffset_{std::string::npos};
    std::atomic<unsigned> invalidByte_{0};
};

// Prints every sentence in UTF-8 as it arrives.
class PrintingSink final : public atl::DispatchObject<atl::DispatchImpl<ITranslationSink>> {
public:
    HRESULT WriteCharacters(BSTR data) override {
        std::u16string text = held_ + std::u16string(BstrView(data));
        held_.clear();
        // A surrogate pair is never printed in halves.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
            held_ = text.back();
            text.pop_back();
        }
        const std::string bytes = ToNarrow(text, CP_UTF8);
        // Flushed at once: whoever reads a pipe sees each sentence as it is done.
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0
                   ? S_OK
                   : STG_E_WRITEFAULT;
    }

    void Finish() {
        WriteCharacters(nullptr);
        if (!held_.empty()) {
            const std::string bytes = ToNarrow(held_, CP_UTF8);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::u16string held_;
};

// Asks for no progress notes and signals the end of the run.
class DoneSignal final : public atl::DispatchObject<atl::DispatchImpl<ISimpleTranslationProgress>> {
public:
    explicit DoneSignal(HANDLE done) : done_(done) {}
    HRESULT get_NotificationFrequency(FLOAT* frequency) override {
        *frequency = -1.0f;
        return S_OK;
    }
    HRESULT NoteBytesProcessed(INT) override { return S_OK; }
    HRESULT Done(LONG) override {
        SetEvent(done_);
        return S_OK;
    }

private:
    HANDLE done_;
};

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

HRESULT CreateEngine(ComPtr<ITranslationEngine2>& engine, bool localServer) {
    if (localServer) {
        // The registered engine program, started or reached in its own process.
        com::SetLocalServersRunApart(true);
        return CoCreateInstance(CLSID_TranslationEngine, nullptr, CLSCTX_LOCAL_SERVER, IidOf<ITranslationEngine2>(),
                                engine.ReleaseAndGetVoidAddressOf());
    }
    char self[4096] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::filesystem::path library = std::filesystem::path(self).parent_path() / "libTenzoEngine.so";
    if (std::filesystem::exists(library)) {
        HMODULE module = LoadLibraryA(library.c_str());
        if (!module) return CO_E_SERVER_EXEC_FAILURE;
        // The library stays loaded for the rest of the process.
        const auto entry = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
        if (!entry) return CO_E_ERRORINDLL;
        ComPtr<IClassFactory> factory;
        HRESULT result = entry(CLSID_TranslationEngine, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
        if (FAILED(result)) return result;
        return factory->CreateInstance(nullptr, IidOf<ITranslationEngine2>(), engine.ReleaseAndGetVoidAddressOf());
    }
    return CoCreateInstance(CLSID_TranslationEngine, nullptr, CLSCTX_LOCAL_SERVER, IidOf<ITranslationEngine2>(),
                            engine.ReleaseAndGetVoidAddressOf());
}

enum class InputKind { kDetect, kHtml, kText };

int Translate(ByteInput input, InputKind kind, bool localServer,
              const std::vector<std::string>& userDictionaries) {
    ComPtr<ITranslationEngine2> engine;
    HRESULT result = CreateEngine(engine, localServer);
    if (FAILED(result) || !engine) {
        // Why, when the failure says (a server that could not be started).
        std::string why;
        ComPtr<IErrorInfo> info;
        BSTR description = nullptr;
        if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info &&
            SUCCEEDED(info->GetDescription(&description)) && description) {
            why = ": " + ToNarrow(std::u16string_view(description, SysStringLen(description)), CP_UTF8);
        }
        SysFreeString(description);
        std::fprintf(stderr, "mvtranslate: the engine could not be created (0x%08X)%s\n",
                     static_cast<unsigned>(result), why.c_str());
        return 1;
    }
    if (!userDictionaries.empty()) {
        result = AddUserDictionaries(engine.Get(), userDictionaries);
        if (FAILED(result)) {
            std::fprintf(stderr, "mvtranslate: the user dictionaries could not be set (0x%08X)\n",
                         static_cast<unsigned>(result));
            return 1;
        }
    }
    constexpr std::size_t kDetectBytes = 64;
    if (kind == InputKind::kHtml || (kind == InputKind::kDetect && LooksLikeHtml(input.Peek(kDetectBytes)))) {
        result = SetHtmlInput(engine.Get());
        if (FAILED(result)) {
            std::fprintf(stderr, "mvtranslate: the engine could not be told that the text is HTML (0x%08X)\n",
                         static_cast<unsigned>(result));
            return 1;
        }
    }
    UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done) return 1;
    ComPtr<ErrorPrinter> errors = MakeComObject<ErrorPrinter>();
    ComPtr<StreamingSource> source = MakeComObject<StreamingSource>(std::move(input));
    ComPtr<PrintingSink> sink = MakeComObject<PrintingSink>();
    ComPtr<DoneSignal> progress = MakeComObject<DoneSignal>(done.get());
    {
        ComPtr<IDispatch> background;
        result = engine->StartTranslation(
            static_cast<ITranslationSource*>(source.Get()), static_cast<ITranslationSink*>(sink.Get()),
            static_cast<ISimpleTranslationProgress*>(progress.Get()), static_cast<ITranslationError*>(errors.Get()),
            background.ReleaseAndGetAddressOf());
        // An engine in its own process can die before its answer or after it.
        const auto engineEnded = [] {
            std::fprintf(stderr, "mvtranslate: the engine process ended before the translation was done "
                                 "(0x%08X)\n",
                         static_cast<unsigned>(RPC_E_DISCONNECTED));
            return 1;
        };
        if (result == RPC_E_DISCONNECTED) return engineEnded();
        if (FAILED(result)) {
            std::fprintf(stderr, "mvtranslate: translation failed (0x%08X)\n", static_cast<unsigned>(result));
            return 1;
        }
        // Alertable, so that calls queued to this thread run while the run
        // goes on; an engine in its own process that dies never says Done,
        // so its connection is looked at between waits.
        const HANDLE handle = done.get();
        constexpr DWORD kEngineCheckMs = 100;
        for (;;) {
            const DWORD waited = WaitForMultipleObjectsEx(1, &handle, FALSE, kEngineCheckMs, TRUE);
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) break;
            if (waited == WAIT_FAILED) return 1;
            if (!CoIsHandlerConnected(engine.Get())) return engineEnded();
        }
    }  // releasing the background translation waits for its worker
    sink->Finish();
    if (source->NulOffset() != std::string::npos) {
        std::fprintf(stderr,
                     "mvtranslate: the input holds a NUL character at byte %zu; NUL is not text, so the input "
                     "from there on was not translated\n",
                     source->NulOffset());
        return 1;
    }
    if (source->InvalidOffset() != std::string::npos) {
        std::fprintf(stderr,
                     "mvtranslate: the input is not UTF-8 text: byte %zu (0x%02X) does not begin or continue a "
                     "UTF-8 character, so the input from there on was not translated; convert the text to UTF-8 "
                     "first (for example with iconv)\n",
                     source->InvalidOffset(), source->InvalidByte());
        return 1;
    }
    return errors->SawError() ? 1 : 0;
}

constexpr const char* kUsage =
    "usage: mvtranslate [options] [--] [text...]\n"
    "Translates English text (the arguments, else standard input) into Japanese.\n"
    "  --html                    read the text as HTML (found by itself when it begins with <html or <!DOCTYPE html)\n"
    "  --text                    read the text as plain text whatever it begins with\n"
    "  --user-dictionary FILE    put a user dictionary in front of the engine's (may be repeated)\n"
    "  --local-server            translate through the registered engine program in its own process\n"
    "  --trace-parse             print each sentence's parse and tree on standard error\n"
    "  --                        what follows is text, even when it begins with --\n"
    "  -h, --help                print this and end\n";

}  // namespace

int main(int argc, char** argv) {
    mv::SetCommandLine(argc, argv);
    ByteInput input;
    InputKind kind = InputKind::kDetect;
    std::vector<std::string> userDictionaries;
    int first = 1;
    bool localServer = false;
    for (; first < argc; ++first) {
        const std::string_view option = argv[first];
        // An argument with a blank in it is a sentence, whatever it begins with.
        if (option.find_first_of(" \t\n") != std::string_view::npos) break;
        if (option == "--trace-parse") {
            // The engine reads it from the environment (a started engine inherits it).
            setenv("MV_TRACE_PARSE", "1", 1);
        } else if (option == "--html") {
            kind = InputKind::kHtml;
        } else if (option == "--text") {
            kind = InputKind::kText;
        } else if (option == "--local-server") {
            localServer = true;
        } else if (option == "--user-dictionary" && first + 1 < argc) {
            userDictionaries.emplace_back(argv[++first]);
        } else if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--") {
            ++first;
            break;
        } else if (option.starts_with("--")) {
            // A mistyped option would otherwise be translated as text.
            std::fprintf(stderr, "mvtranslate: %s %s\n%s",
                         option == "--user-dictionary" ? "a file name must follow" : "unknown option", argv[first],
                         kUsage);
            return 2;
        } else {
            break;
        }
    }
    if (first < argc) {
        std::string text;
        for (int i = first; i < argc; ++i) {
            if (i > first) text += ' ';
            text += argv[i];
        }
        input = ByteInput(std::move(text));
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fputs("mvtranslate: COM could not be started\n", stderr);
        return 1;
    }
    const int status = Translate(std::move(input), kind, localServer, userDictionaries);
    CoUninitialize();
    return status;
}
