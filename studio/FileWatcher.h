// FileWatcher: files that changed on disk in a few folders, through inotify. Watches the
// folders rather than the files, since editors often save by writing a new file and
// renaming it over the old one. Owns its inotify descriptor; reading never blocks, and
// nothing polls the disk. A folder that cannot be watched is reported by Missing().
#pragma once

#include <map>
#include <string>
#include <vector>

class FileWatcher
{
public:
    // folders as the files are named: "Data", "content".
    explicit FileWatcher(const std::vector<std::string>& folders);
    ~FileWatcher();

    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Files written and closed, or moved in, since the last call: "Data/Blit.frag". Each
    // named once, in the order first seen.
    std::vector<std::string> Changed();
    // The folders that could not be watched.
    const std::vector<std::string>& Missing() const { return missing; }

private:
    int descriptor;
    std::map<int, std::string> folderOf;
    std::vector<std::string> missing;
};
