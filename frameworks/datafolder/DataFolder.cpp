/*
 * Works out the running program's folder from /proc/self/exe, and from its parent the installed
 * share folder. A Data/ folder in the working directory takes precedence. Absolute anchors a
 * relative path to the current working directory. When the link cannot be read, ProgramFolder
 * falls back to ".", and InstalledHome builds on it.
 */
#include "DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool IsDirectory(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    std::string ParentOf(const std::string& path)
    {
        std::string::size_type slash = path.find_last_of('/');
        return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
}

std::string DataFolder::ProgramFolder()
{
    char self[4096];
    // readlink does not add a terminating NUL, so one byte is kept free for it.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return ".";
    self[length] = '\0';
    return ParentOf(self);
}

std::string DataFolder::InstalledHome()
{
    if (IsDirectory("Data"))
        return "";
    std::string home = ParentOf(ProgramFolder()) + "/share/kelvorandum";
    return IsDirectory(home + "/Data") ? home : "";
}

std::string DataFolder::Absolute(const std::string& path)
{
    char here[4096];
    if (path.empty() || path[0] == '/' || getcwd(here, sizeof here) == nullptr)
        return path;
    return path == "." ? std::string(here) : std::string(here) + "/" + path;
}
