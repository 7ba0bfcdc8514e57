/*
 * Gives TenzoQuick's options typed reads and writes. A read starts from the option's default,
 * which the base class replaces when it finds a usable value; both kinds of option are written
 * through WriteInt.
 */
#include "quick/prefs/vider_avovo_pref_file.h"

namespace mv::quick {

ViderAvovoPrefFile::ViderAvovoPrefFile() { SetLocation("Merovance", "TenzoQuick", "TenzoQuick Preferences"); }

bool ViderAvovoPrefFile::Read(const BoolOption& option) {
    bool value = option.defaultValue;
    ReadBool(option.name, value);
    return value;
}

DWORD ViderAvovoPrefFile::Read(const DWordOption& option) {
    DWORD value = option.defaultValue;
    ReadDWord(option.name, value);
    return value;
}

std::string ViderAvovoPrefFile::ReadText(const char* name) {
    std::string text;
    ReadString(name, text);
    return text;
}

void ViderAvovoPrefFile::Write(const BoolOption& option, bool value) { WriteInt(option.name, value ? 1 : 0); }

void ViderAvovoPrefFile::Write(const DWordOption& option, DWORD value) {
    // The cast keeps the 32 bits: 0x80000000 is passed as the most negative LONG.
    WriteInt(option.name, static_cast<LONG>(value));
}

}  // namespace mv::quick
