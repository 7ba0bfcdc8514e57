#pragma once
// The suite's component list: HKLM Software\Merovance\Tenzo\Component, one
// key per component named by its ProgID, with numbered MenuExt keys that
// offer entries for the browser's context menu.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace mv::addinsetup {

inline constexpr char kComponentRoot[] = "Software\\Merovance\\Tenzo\\Component";

// Whether a component's COM server file is in place.
class CComponentServer {
public:
    enum Status { kPresent = 0, kNoClassKey = 1, kNoClassId = 2, kNoServerPath = 3, kFileMissing = 4 };

    virtual ~CComponentServer() = default;

    // 1 when the ProgID's class names a server file that exists, else 0.
    int Check(const std::string& progID);

    const std::string& progID() const { return progID_; }
    const std::string& serverPath() const { return serverPath_; }
    int status() const { return status_; }
    int order = 0;

private:
    std::string progID_;
    std::string serverPath_;
    int status_ = kNoClassKey;
};

// One MenuExt key of a component.
class CComponentMenuExt : public CComponentServer {
public:
    std::string text;
    std::string script;
    int option = 63;
    int isDefault = 0;
};

// The offered entries of every component whose server is present, in
// ascending Order; equal orders keep reading order.
class CComponentMenuExtArray {
public:
    // Reads the list under `root`; the number of entries added.
    int Read(const std::string& root = kComponentRoot);

    const std::vector<std::unique_ptr<CComponentMenuExt>>& entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<CComponentMenuExt>> entries_;
};

// 1 when the ProgID's class has a LocalServer32 path naming an existing file or folder.
int IsLocalServerPresent(const std::string& progID);
int IsLocalServerPresent(const char16_t* progID);

// One choosable SS dictionary: its id and kind.
struct DictionaryChoice {
    int id;
    int kind;
};
// The index of the stored English (Japanese) dictionary choice of HKCU
// Software\Merovance\TenzoIP\SSDic (EngDct/EngType, JpnDct/JpnType) in the
// table; -1 when nothing is stored or the table has no such entry.
int ReadEnglishChoice(const std::vector<DictionaryChoice>& table);
int ReadJapaneseChoice(const std::vector<DictionaryChoice>& table);

// Reads a string value into a buffer of `bufferSize` bytes: false when the key
// cannot be opened, the value is missing or does not fit.
bool ReadBoundedString(HKEY root, const std::string& subKey, const char* name, std::size_t bufferSize,
                       std::string& value);
// The first four bytes of a value; false when missing or shorter.
bool ReadNumber(HKEY key, const char* name, int& value);
// Whether a path names an existing file or folder.
bool PathExists(const std::string& path);

}  // namespace mv::addinsetup
