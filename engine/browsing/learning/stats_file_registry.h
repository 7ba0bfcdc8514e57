#pragma once
// The process's open weights files, one per file however it is named: paths
// match by where the file really lies (symbolic links followed), never by
// letter case.

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace mv {

class StatsFile;

// The path with its links and "." and ".." resolved; for a file that does not
// exist yet, its folder's resolved path and its name; else the path as given.
std::string CanonicalWeightsPath(const std::string& path);

class StatsFileRegistry {
public:
    // Created on first use, never destroyed.
    static StatsFileRegistry& Instance();

    // The open file of that path, else a newly opened one, with one more
    // holder. While an earlier file of the path is being written back, waits
    // for the write-back to end. Opening failures are thrown.
    StatsFile* Attach(const std::string& path);
    // One holder fewer. The last one's file leaves the registry at once
    // (under the registry's lock), is written back and destroyed; a failing
    // write-back keeps the old file and is not reported.
    void Detach(StatsFile* file);

private:
    StatsFileRegistry() = default;

    std::mutex lock_;
    std::condition_variable writtenBack_;
    std::vector<StatsFile*> files_;    // in the order they were opened
    std::set<std::string> closing_;    // canonical paths being written back
};

}  // namespace mv
