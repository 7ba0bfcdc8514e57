/*
 * Loads the engine's word list and does the two text jobs of the engine: word-by-word translation
 * and the search for sentence ends. CurrentWordList takes the file from ConfiguredPath and keeps
 * what FromFile parsed, so the engines of a process share one read-only list per path. Translate
 * walks a sentence from left to right, and each step takes white space, an ASCII run, a
 * punctuation mark, a listed word or an unknown run. FindJapaneseSentenceEnds needs no list.
 * Positions and lengths count UTF-16 units.
 */
#include "touch/jetrans/je_word_list.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::jetrans {
namespace {

// ASCII punctuation counts as part of the word, so "dog," passes through whole.
bool IsAsciiWordChar(char16_t c) { return c < 0x80 && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000'; }

// Japanese punctuation in its English form.
const char16_t* Punctuation(char16_t c) {
    switch (c) {
    case u'。': return u".";
    case u'、': return u",";
    case u'！': return u"!";
    case u'？': return u"?";
    case u'「': return u"\"";
    case u'」': return u"\"";
    default: return nullptr;
    }
}

bool IsEndMark(char16_t c) { return c == u'。' || c == u'！' || c == u'？' || c == u'.' || c == u'!' || c == u'?'; }
bool IsCloser(char16_t c) { return c == u'」' || c == u'』' || c == u'）' || c == u')' || c == u'"' || c == u'\''; }

std::string LibraryFolder() {
    Dl_info info{};
    // The address of a function in this library leads dladdr to the library's own file, so the
    // list is looked for there and not beside the program that loaded it.
    if (dladdr(reinterpret_cast<const void*>(&CurrentWordList), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path().string();
    return ".";
}

std::string ConfiguredPath() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Merovance\\PiloJETransEngine", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char path[4096] = {};
        // One byte is held back and stays zero, so a value stored without its terminator still
        // ends inside the buffer.
        DWORD size = sizeof path - 1;
        DWORD type = 0;
        const LONG result = RegQueryValueExA(key, "WordList", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        // An empty value counts as not set and leads to the default file.
        if (result == ERROR_SUCCESS && type == REG_SZ && path[0] != '\0') return path;
    }
    return (std::filesystem::path(LibraryFolder()) / "PiloJETransEngine.words").string();
}

}  // namespace

JEWordList JEWordList::FromText(std::string_view utf8Lines) {
    JEWordList list;
    std::size_t start = 0;
    while (start < utf8Lines.size()) {
        std::size_t end = utf8Lines.find('\n', start);
        if (end == std::string_view::npos) end = utf8Lines.size();
        std::string_view line = utf8Lines.substr(start, end - start);
        start = end + 1;
        // Files with CR LF line ends would otherwise carry the CR into the English word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        std::u16string key = ToWide(line.substr(0, tab), CP_UTF8);
        std::u16string value = ToWide(line.substr(tab + 1), CP_UTF8);
        // Translate starts its search at this length, so it must never be less than the longest
        // key.
        list.longestKey_ = std::max(list.longestKey_, key.size());
        list.words_.emplace(std::move(key), std::move(value));
    }
    return list;
}

JEWordList JEWordList::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return FromText(text.str());
}

std::u16string JEWordList::Translate(std::u16string_view sentence) const {
    std::u16string out;
    auto addWord = [&out](std::u16string_view word) {
        if (!out.empty() && out.back() != u' ') out.push_back(u' ');
        out.append(word);
    };
    for (std::size_t pos = 0; pos < sentence.size();) {
        const char16_t c = sentence[pos];
        if (IsSpace(c)) {
            ++pos;
            continue;
        }
        if (IsAsciiWordChar(c)) {
            std::size_t end = pos;
            while (end < sentence.size() && IsAsciiWordChar(sentence[end])) ++end;
            addWord(sentence.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (const char16_t* mark = Punctuation(c)) {
            out.append(mark);  // punctuation sticks to the word before it
            ++pos;
            continue;
        }
        bool found = false;
        // With 日本 and 日本語 both listed, the three characters are tried first and give the longer
        // word.
        for (std::size_t length = std::min(longestKey_, sentence.size() - pos); length > 0 && !found; --length) {
            const auto it = words_.find(std::u16string(sentence.substr(pos, length)));
            if (it == words_.end()) continue;
            // A word with an empty English side is consumed without output: が in 犬が走る leaves "dog
            // run".
            if (!it->second.empty()) addWord(it->second);
            pos += length;
            found = true;
        }
        if (!found) {
            // An unknown run of Japanese characters passes through as one word.
            std::size_t end = pos + 1;
            // A character that is a key by itself ends the run, so の猫 splits into の and the listed
            // 猫.
            while (end < sentence.size() && !IsSpace(sentence[end]) && !IsAsciiWordChar(sentence[end]) &&
                   !Punctuation(sentence[end]) && words_.find(std::u16string(1, sentence[end])) == words_.end())
                ++end;
            addWord(sentence.substr(pos, end - pos));
            pos = end;
        }
    }
    return out;
}

std::vector<unsigned> FindJapaneseSentenceEnds(std::u16string_view text) {
    std::vector<unsigned> ends;
    auto add = [&ends](std::size_t end) {
        // Keeps the ends ascending and free of duplicates and of zero.
        if (end > 0 && (ends.empty() || end > ends.back())) ends.push_back(static_cast<unsigned>(end));
    };
    bool pending = false;  // something other than white space since the last end
    for (std::size_t pos = 0; pos < text.size();) {
        const char16_t c = text[pos];
        if (IsEndMark(c)) {
            // In 「行く？」 the mark stands at 3 and the closing bracket at 4, so the end is 5.
            std::size_t end = pos + 1;
            while (end < text.size() && (IsEndMark(text[end]) || IsCloser(text[end]))) ++end;
            add(end);
            pending = false;
            pos = end;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            // A blank line: a line break, spaces, and another line break.
            std::size_t next = pos + (c == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n' ? 2 : 1);
            std::size_t look = next;
            while (look < text.size() && (text[look] == u' ' || text[look] == u'\t' || text[look] == u'\u3000'))
                ++look;
            // In 第一行 followed by two CR LF pairs, the first break is at 3 and another CR waits at
            // 5, so the sentence ends at 3. A single break does not end it.
            if (pending && look < text.size() && (text[look] == u'\n' || text[look] == u'\r')) {
                add(pos);
                pending = false;
            }
            pos = next;
            continue;
        }
        if (!IsSpace(c)) pending = true;
        ++pos;
    }
    if (pending) add(text.size());
    return ends;
}

std::shared_ptr<const JEWordList> CurrentWordList() {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const JEWordList>> loaded;
    const std::string path = ConfiguredPath();
    std::lock_guard<std::mutex> guard(lock);
    // The lock is held while the file loads, so two threads never load the same path twice. An
    // unreadable file leaves an empty list that is kept as well.
    auto& list = loaded[path];
    if (!list) list = std::make_shared<const JEWordList>(JEWordList::FromFile(path));
    return list;
}

}  // namespace mv::jetrans
