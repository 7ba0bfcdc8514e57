/*
 * Stores the bookmark list as a tagged byte archive and reads it back. WriteBookmarkArchive and
 * ReadBookmarkArchive convert between records and bytes through a small writer and reader, and
 * must agree on every length form, tag and field order. LoadBookmarkFile and SaveBookmarkFile add
 * the file handling: loading delivers a whole list or none, and saving goes through a temporary
 * file. BookmarkFilePath supplies the location from the user data folder and a registry value.
 */
#include "examples/browser/document/bookmark_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "examples/applet/registry_helpers.h"
#include "examples/applet/user_data_folder.h"

namespace mv::examples {

namespace {

// This tag also has the kClassTag bit set, so the reader must test for it before it decodes class
// references.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// Says that the real tag follows as a 32-bit number, in which kBigClassTag takes the part of
// kClassTag.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// The first class an archive writes gets index 1 (0 is the null object).
constexpr std::uint16_t kFirstClassReference = kClassTag | 1;

// Collects the archive in memory, numbers low byte first whatever the machine's own order: 0x1234
// is stored as 34 12.
class ArchiveWriter {
public:
    void Word(std::uint16_t value) {
        bytes_.push_back(static_cast<char>(value & 0xFF));
        bytes_.push_back(static_cast<char>(value >> 8));
    }
    void Dword(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    // The length prefix grows with the text: 10 bytes give 0A, 300 give FF 2C 01, and 70000 give
    // FF FF FF 70 11 01 00. An empty text is a single zero byte.
    void String(const std::string& text) {
        if (text.size() < 0xFF) {
            bytes_.push_back(static_cast<char>(text.size()));
        } else {
            bytes_.push_back(static_cast<char>(0xFF));
            // Length 0xFFFE already takes the 32-bit form, because the reader refuses that word as
            // the wide-string marker.
            if (text.size() < 0xFFFE) {
                Word(static_cast<std::uint16_t>(text.size()));
            } else {
                Word(0xFFFF);
                Dword(static_cast<std::uint32_t>(text.size()));
            }
        }
        bytes_ += text;
    }
    void Raw(std::string_view text) { bytes_ += text; }
    // Moves the bytes out, so it is the last call on a writer.
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Every read checks the bytes left; a short archive ends the reading.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}

    bool Byte(std::uint8_t& value) {
        if (at_ >= bytes_.size()) return false;
        value = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }
    bool Word(std::uint16_t& value) {
        std::uint8_t low = 0;
        std::uint8_t high = 0;
        if (!Byte(low) || !Byte(high)) return false;
        value = static_cast<std::uint16_t>(low | (high << 8));
        return true;
    }
    bool Dword(std::uint32_t& value) {
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        if (!Word(low) || !Word(high)) return false;
        value = static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
        return true;
    }
    bool Raw(std::size_t length, std::string& text) {
        // `at_` never passes the end, so the subtraction cannot wrap, whereas at_ + length could
        // for a huge length.
        if (length > bytes_.size() - at_) return false;
        text.assign(bytes_.substr(at_, length));
        at_ += length;
        return true;
    }
    // Narrow strings only: the wide-string marker 0xFFFE and 64-bit lengths
    // are not written by this file's writer and are refused.
    bool String(std::string& text) {
        std::uint8_t shortLength = 0;
        if (!Byte(shortLength)) return false;
        if (shortLength < 0xFF) return Raw(shortLength, text);
        std::uint16_t wordLength = 0;
        if (!Word(wordLength) || wordLength == 0xFFFE) return false;
        if (wordLength < 0xFFFF) return Raw(wordLength, text);
        std::uint32_t length = 0;
        if (!Dword(length) || length == 0xFFFFFFFFu) return false;
        return Raw(length, text);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string WriteBookmarkArchive(const std::vector<CBookmarkObject>& bookmarks) {
    ArchiveWriter out;
    // The word 0xFFFF announces a 32-bit count, so 65534 is the largest count stored in the short
    // form.
    if (bookmarks.size() < 0xFFFF) {
        out.Word(static_cast<std::uint16_t>(bookmarks.size()));
    } else {
        out.Word(0xFFFF);
        out.Dword(static_cast<std::uint32_t>(bookmarks.size()));
    }
    bool classWritten = false;
    for (const CBookmarkObject& bookmark : bookmarks) {
        // Only the first record carries the class description; later ones refer back to it with
        // 0x8001. An empty list is just the two count bytes and names no class.
        if (!classWritten) {
            out.Word(kNewClassTag);
            out.Word(kBookmarkSchema);
            // The length leaves out the terminating null, which is not written either.
            out.Word(sizeof(kBookmarkClassName) - 1);
            out.Raw(kBookmarkClassName);
            classWritten = true;
        } else {
            out.Word(kFirstClassReference);
        }
        // The reader passes the five strings to Set in this same order, so a change here needs the
        // same change there.
        for (const std::string* field : {&bookmark.Tab(), &bookmark.MainCategory(), &bookmark.SubCategory(),
                                         &bookmark.ID(), &bookmark.Title()}) {
            out.String(*field);
        }
    }
    return out.Take();
}

// Gives no list at all when the archive is short or holds an unexpected tag. A count of 0 is a
// valid empty list, and bytes after the last record are ignored.
std::optional<std::vector<CBookmarkObject>> ReadBookmarkArchive(std::string_view bytes) {
    ArchiveReader in(bytes);
    std::uint16_t shortCount = 0;
    if (!in.Word(shortCount)) return std::nullopt;
    std::uint32_t count = shortCount;
    if (shortCount == 0xFFFF && !in.Dword(count)) return std::nullopt;

    // The load map: index 0 is the null object; each new class and each new
    // object takes the next index. Only the bookmark class may appear.
    std::uint32_t mapCount = 1;
    // Zero means no class has been read yet, which works as a marker because real indexes start at
    // 1.
    std::uint32_t classIndex = 0;
    std::uint16_t classSchema = 0;
    std::vector<CBookmarkObject> bookmarks;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t tag = 0;
        if (!in.Word(tag)) return std::nullopt;
        std::uint32_t objectTag = tag;
        if (tag == kBigObjectTag && !in.Dword(objectTag)) return std::nullopt;
        if (tag == kNewClassTag) {
            // The writer describes the class once, so a second description is refused.
            if (classIndex != 0) return std::nullopt;
            std::uint16_t schema = 0;
            std::uint16_t nameLength = 0;
            std::string name;
            if (!in.Word(schema) || !in.Word(nameLength) || !in.Raw(nameLength, name)) return std::nullopt;
            if (name != kBookmarkClassName) return std::nullopt;
            classSchema = schema;
            // The first record gives its class index 1 and itself index 2, leaving mapCount at 3.
            classIndex = mapCount++;
        } else {
            // A class reference; plain object references and null objects do
            // not occur in an array of distinct records.
            const bool big = tag == kBigObjectTag;
            const bool isClass = big ? (objectTag & kBigClassTag) != 0 : (tag & kClassTag) != 0;
            // Tag 0x8001 gives index 1, and so does 0x7FFF followed by 0x80000001. A reference
            // before any class description is refused below, so the first record has to bring the
            // description.
            const std::uint32_t index = big ? (objectTag & ~kBigClassTag) : (tag & ~kClassTag);
            if (!isClass || classIndex == 0 || index != classIndex) return std::nullopt;
        }
        ++mapCount;
        CBookmarkObject bookmark;
        if (classSchema == kBookmarkSchema) {
            std::string fields[5];
            for (std::string& field : fields) {
                if (!in.String(field)) return std::nullopt;
            }
            bookmark.Set(fields[0], fields[1], fields[2], fields[3], fields[4]);
        }
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

// Returns an empty path when the folder or the file name cannot be had. LoadBookmarkFile takes
// that as no file, and SaveBookmarkFile refuses it.
std::string BookmarkFilePath() {
    std::string folder;
    if (!applet::GetUserDataFolder("PiloExampleBrowser", folder)) return {};
    std::string name;
    if (!applet::ReadRegistryString(HKEY_LOCAL_MACHINE, kBrowserMachineKey, kUserBookMarkValue, name)) return {};
    // GetUserDataFolder ends its result with the relative part as given, here without a separator.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder + name;
}

BookmarkLoad LoadBookmarkFile(const std::string& path, std::vector<CBookmarkObject>& bookmarks) {
    // Cleared first, so every result but kLoaded leaves the caller with an empty list.
    bookmarks.clear();
    if (path.empty()) return BookmarkLoad::kNoFile;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before `error`, because a missing file can set the error code too and would otherwise
    // count as unreadable.
    if (status.type() == std::filesystem::file_type::not_found) return BookmarkLoad::kNoFile;
    if (error || !std::filesystem::is_regular_file(status)) return BookmarkLoad::kUnreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file) return BookmarkLoad::kUnreadable;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return BookmarkLoad::kUnreadable;
    auto read = ReadBookmarkArchive(bytes);
    if (!read) return BookmarkLoad::kUnreadable;
    bookmarks = std::move(*read);
    return BookmarkLoad::kLoaded;
}

bool SaveBookmarkFile(const std::string& path, const std::vector<CBookmarkObject>& bookmarks) {
    if (path.empty()) return false;
    std::error_code error;
    // An empty file name in the registry would make the path the folder itself; this stops before
    // a temporary file is made beside it.
    if (std::filesystem::is_directory(path, error)) return false;
    const std::string temporary = path + ".tmp";
    {
        // The bytes go to a neighbouring file first, so a failed write leaves the previous
        // bookmarks as they were. The enclosing block closes the stream before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        const std::string bytes = WriteBookmarkArchive(bookmarks);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Without the flush, a full disk might show only when the stream closes, after the check
        // below.
        file.flush();
        if (!file) {
            file.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // Replaces an existing file of that name in one step. The temporary lies in the same folder,
    // which keeps the rename within one file system.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace mv::examples
