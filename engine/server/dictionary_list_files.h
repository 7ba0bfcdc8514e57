#pragma once
// The list files in the engine's folder that name the built-in dictionaries
// ("BuiltIn.mvinf": one file a line) and the enabled technical dictionaries
// ("TechDicts.mvinf": file, TAB, name). Lines are code page 932 text; a
// missing or unreadable file gives empty lists.

#include <string>
#include <vector>

namespace mv {

struct TechnicalDictionaryList {
    std::vector<std::u16string> files;
    std::vector<std::u16string> names;  // as many as files
};

// Each line's location in the folder (folder followed by the line).
std::vector<std::u16string> ReadBuiltInDictionaryList(const std::string& directory);
// Lines whose file and name are both non-empty, the file as a location in the folder.
TechnicalDictionaryList ReadTechnicalDictionaryList(const std::string& directory);

// The engine folder's lists, read once per process.
const std::vector<std::u16string>& EngineBuiltInDictionaryList();
const TechnicalDictionaryList& EngineTechnicalDictionaryList();

}  // namespace mv
