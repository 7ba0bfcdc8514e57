/*
 * Gives holders of one weights file a shared StatsFile, matched by canonical path, and has the
 * last of them write it back. One lock guards the list of open files, the holder counts and the
 * set of paths being closed. Detach moves a path from the list to the set in one locked step, so
 * Attach either finds the open file or waits. The write-back itself runs outside the lock, so
 * other paths are not held up.
 */
#include "engine/browsing/learning/stats_file_registry.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "engine/browsing/learning/stats_file.h"

namespace mv {

namespace {

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string CanonicalWeightsPath(const std::string& path) {
    if (std::string real = RealPath(path); !real.empty()) return real;
    const std::size_t slash = path.rfind('/');
    // A bare "w.xml" gets the folder ".", while "/w.xml" gets "/" rather than an empty folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (std::string real = RealPath(folder); !real.empty() && !name.empty())
        return real == "/" ? "/" + name : real + "/" + name;
    return path;
}

StatsFileRegistry& StatsFileRegistry::Instance() {
    static StatsFileRegistry* registry = new StatsFileRegistry();
    return *registry;
}

StatsFile* StatsFileRegistry::Attach(const std::string& path) {
    std::string canonical = CanonicalWeightsPath(path);
    std::unique_lock guard(lock_);
    writtenBack_.wait(guard, [&] { return closing_.count(canonical) == 0; });
    for (StatsFile* file : files_) {
        if (file->CanonicalPath() == canonical) {
            ++file->holders_;
            return file;
        }
    }
    // If opening throws, nothing has been listed yet and the registry is unchanged.
    auto opened = std::make_unique<StatsFile>(path);
    files_.push_back(opened.get());
    opened->holders_ = 1;
    return opened.release();
}

void StatsFileRegistry::Detach(StatsFile* file) {
    {
        std::lock_guard guard(lock_);
        if (--file->holders_ > 0) return;
        std::erase(files_, file);
        closing_.insert(file->CanonicalPath());
    }
    // Copied because the file's own string dies with it, before the path is erased below.
    const std::string canonical = file->CanonicalPath();
    try {
        file->WriteBack();
    } catch (...) {
        // Releasing never fails; the old file stays as it was.
    }
    delete file;
    {
        std::lock_guard guard(lock_);
        closing_.erase(canonical);
    }
    writtenBack_.notify_all();
}

}  // namespace mv
