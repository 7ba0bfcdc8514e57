#pragma once
// What both word-search libraries share: a PiloEngine engine and its
// browsing manager for the engine's default preferences, held by a thread of
// the library's own (in the multithreaded apartment, so that the manager's
// answers never wait for the caller's thread), and one look-up at a time
// waited for with a time-out.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mv::touch::wordsearch {

// One entry the manager reported.
struct FoundEntry {
    std::u16string headWord;      // the source form
    std::u16string translation;   // the translation form
    std::u16string partOfSpeech;  // the source part of speech
    std::u16string pronunciation; // empty when the dictionary has none
};

enum class LookupOn { kSourceText, kTranslationText };

class WordSearchSession {
public:
    WordSearchSession() = default;
    ~WordSearchSession();
    WordSearchSession(const WordSearchSession&) = delete;
    WordSearchSession& operator=(const WordSearchSession&) = delete;

    // Makes the engine and its manager; false when either cannot be made.
    bool Open(std::chrono::milliseconds timeout);
    // Releases them and ends the thread.
    void Close();
    bool IsOpen() const { return open_; }

    // The entries for the text ("ExactMatch", then "RoughMatch" on the
    // source text); empty when nothing was found or the time ran out.
    std::vector<FoundEntry> Find(const std::u16string& text, LookupOn on, std::chrono::milliseconds timeout);

private:
    struct State;
    void Run();
    bool Post(std::function<void()> job, std::chrono::milliseconds timeout);

    std::shared_ptr<State> state_;
    std::thread thread_;
    bool open_ = false;
};

// The session of the loaded library (one per library).
WordSearchSession& LibrarySession();

// Writes a text with its terminator into a buffer of `size` bytes, cut at a
// character boundary of code page 932; the size is set to the bytes written.
void WriteBuffer(const std::string& text, char* buffer, std::uint32_t* size);

// A text of a key buffer of at most `size` bytes, up to its terminator.
std::string ReadBuffer(const char* buffer, std::size_t size);

inline constexpr std::chrono::milliseconds kOpenTimeout{30000};
inline constexpr std::chrono::milliseconds kLookupTimeout{10000};

}  // namespace mv::touch::wordsearch
