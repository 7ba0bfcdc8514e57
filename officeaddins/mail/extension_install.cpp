/*
 * Finds the user's default mail profile from profiles.ini and writes or deletes the two files that
 * make the add-in known to the mail program. Installing and uninstalling both get the profile from
 * DefaultMailProfile and the manifest's place from HostManifest, so they agree on the locations as
 * long as the default profile stays the same. Failures come back as false or an empty optional.
 */
#include "officeaddins/mail/extension_install.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace mv::officeaddins::mail {

namespace fs = std::filesystem;

namespace {

using Section = std::map<std::string, std::string>;

// The sections of an INI file in their order, each with its keys.
std::vector<std::pair<std::string, Section>> ReadIni(const fs::path& path) {
    // A vector, not a map, because the order of sections decides which profile counts as first. A
    // missing file gives an empty list.
    std::vector<std::pair<std::string, Section>> sections;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            sections.emplace_back(line.substr(1, line.size() - 2), Section{});
        } else if (const auto eq = line.find('='); eq != std::string::npos && !sections.empty()) {
            sections.back().second[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return sections;
}

fs::path MailFolder(const fs::path& home) { return home / ".thunderbird"; }

fs::path HostManifest(const fs::path& home) {
    return home / ".mozilla" / "native-messaging-hosts" / (std::string(kNativeHostName) + ".json");
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code error;
    // The error is ignored here: if the folder is missing, opening the file fails and the result
    // tells.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check so that a failed flush counts too.
    out.close();
    return !out.fail();
}

}  // namespace

std::optional<fs::path> DefaultMailProfile(const fs::path& home) {
    const auto sections = ReadIni(MailFolder(home) / "profiles.ini");
    auto resolve = [&](const std::string& path, bool relative) {
        return relative ? MailFolder(home) / path : fs::path(path);
    };
    for (const auto& [name, keys] : sections) {
        if (name.starts_with("Install") && keys.contains("Default")) return resolve(keys.at("Default"), true);
    }
    const Section* chosen = nullptr;
    for (const auto& [name, keys] : sections) {
        if (!name.starts_with("Profile") || !keys.contains("Path")) continue;
        // The first usable profile is taken at once, and a later one replaces it only when it has
        // Default=1.
        if (!chosen || (keys.contains("Default") && keys.at("Default") == "1")) chosen = &keys;
    }
    if (!chosen) return std::nullopt;
    const bool relative = !chosen->contains("IsRelative") || chosen->at("IsRelative") == "1";
    return resolve(chosen->at("Path"), relative);
}

bool InstallMailExtension(const fs::path& home, const fs::path& extensionFolder, const fs::path& hostProgram) {
    const auto profile = DefaultMailProfile(home);
    if (!profile) return false;
    const nlohmann::json manifest = {{"name", kNativeHostName},
                                     {"description", "テンゾ英和！ルリズ翻訳"},
                                     {"path", fs::absolute(hostProgram).string()},
                                     {"type", "stdio"},
                                     {"allowed_extensions", {kExtensionId}}};
    // The manifest is written only once the proxy file has been.
    return WriteText(*profile / "extensions" / std::string(kExtensionId), fs::absolute(extensionFolder).string()) &&
           WriteText(HostManifest(home), manifest.dump(2) + "\n");
}

bool UninstallMailExtension(const fs::path& home) {
    std::error_code error;
    bool clean = true;
    if (const auto profile = DefaultMailProfile(home)) {
        const fs::path proxy = *profile / "extensions" / std::string(kExtensionId);
        fs::remove(proxy, error);
        // Judged by what is left on disk, so a file that was never there counts as removed.
        clean = !fs::exists(proxy);
    }
    fs::remove(HostManifest(home), error);
    return clean && !fs::exists(HostManifest(home));
}

}  // namespace mv::officeaddins::mail
