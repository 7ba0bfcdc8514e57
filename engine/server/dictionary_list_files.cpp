/*
 * Reads the two list files in the engine folder and turns their lines into dictionary locations.
 * The Read functions take a folder and read afresh on each call; the Engine functions keep the
 * result for the engine's own folder in a static.
 */
#include "engine/server/dictionary_list_files.h"

#include "engine/base/stdfile.h"
#include "engine/base/string_conversions.h"
#include "engine/server/engine_directory.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    StdfileTool tool;
    // Drops any lines gathered before a failure, so a list is never half read.
    if (!tool.ReadFile(path.c_str(), lines)) lines.clear();
    return lines;
}

// The folder is a native path (ANSI code page); the line is the list's own
// text. Paths are case-sensitive here, so neither is case-folded.
std::u16string Location(const std::string& directory, const std::string& line) {
    return ToWide(directory, CP_ACP) + MultiByteToWideString(line.c_str());
}

}  // namespace

std::vector<std::u16string> ReadBuiltInDictionaryList(const std::string& directory) {
    std::vector<std::u16string> list;
    // The folder is joined without a separator, so it must already end with one.
    for (const std::string& line : ReadLines(directory + "BuiltIn.mvinf")) list.push_back(Location(directory, line));
    return list;
}

TechnicalDictionaryList ReadTechnicalDictionaryList(const std::string& directory) {
    TechnicalDictionaryList list;
    for (const std::string& line : ReadLines(directory + "TechDicts.mvinf")) {
        // Only the first tab splits: "a.td", tab, "Law" gives file "a.td" and name "Law". Without
        // a tab the name is empty and the line is skipped below, which keeps both lists equally
        // long.
        const auto tab = line.find('\t');
        const std::string file = line.substr(0, tab);
        const std::string name = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (file.empty() || name.empty()) continue;
        list.files.push_back(Location(directory, file));
        list.names.push_back(MultiByteToWideString(name.c_str()));
    }
    return list;
}

const std::vector<std::u16string>& EngineBuiltInDictionaryList() {
    // Initialised on the first call, so later edits to the file are not seen until the process
    // restarts.
    static const std::vector<std::u16string> list = ReadBuiltInDictionaryList(EngineDirectory());
    return list;
}

const TechnicalDictionaryList& EngineTechnicalDictionaryList() {
    static const TechnicalDictionaryList list = ReadTechnicalDictionaryList(EngineDirectory());
    return list;
}

}  // namespace mv
