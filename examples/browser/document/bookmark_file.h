#pragma once
// The bookmark file: the class library's object archive of an array of
// CBookmarkObject records (little-endian, strings without terminator), and
// where the file lives.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examples/browser/document/bookmark_object.h"

namespace mv::examples {

inline constexpr char kBookmarkClassName[] = "CBookmarkObject";
inline constexpr unsigned kBookmarkSchema = 1;
inline constexpr char kBrowserMachineKey[] = "SOFTWARE\\Merovance\\PiloExampleBrowser";
inline constexpr char kUserBookMarkValue[] = "UserBookMark";

// The archive's bytes for `bookmarks`.
std::string WriteBookmarkArchive(const std::vector<CBookmarkObject>& bookmarks);
// The records of an archive; nothing when the bytes are not an archive of
// this form. A record whose class was stored with another schema reads no
// strings and stays empty.
std::optional<std::vector<CBookmarkObject>> ReadBookmarkArchive(std::string_view bytes);

// The user data folder for "PiloExampleBrowser" with a separator, followed by
// UserBookMark of HKLM SOFTWARE\Merovance\PiloExampleBrowser; empty when the
// folder or the value cannot be had.
std::string BookmarkFilePath();

enum class BookmarkLoad { kNoFile, kLoaded, kUnreadable };

// Reads the file at `path` into `bookmarks` (emptied first). A missing file
// (or an empty path) gives kNoFile; a file that cannot be read or is no
// archive of this form gives kUnreadable and no bookmarks.
BookmarkLoad LoadBookmarkFile(const std::string& path, std::vector<CBookmarkObject>& bookmarks);
// Writes through a temporary file beside `path` renamed over it, so that a
// failed write leaves the old file whole; false when nothing was written.
bool SaveBookmarkFile(const std::string& path, const std::vector<CBookmarkObject>& bookmarks);

}  // namespace mv::examples
