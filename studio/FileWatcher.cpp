// FileWatcher: a non-blocking inotify descriptor drained on each call.
#include "FileWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// If inotify_init1 fails the descriptor is negative, so every folder lands in missing. Each watch
// that succeeds is mapped back to its folder so later events can be turned into paths.
// IN_CLOSE_WRITE catches saves written in place; IN_MOVED_TO catches saves renamed over the old
// file.
FileWatcher::FileWatcher(const std::vector<std::string>& folders)
    : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    for (const std::string& folder : folders)
    {
        int watch = descriptor >= 0 ? inotify_add_watch(descriptor, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) : -1;
        if (watch < 0)
            missing.push_back(folder);
        else
            folderOf[watch] = folder;
    }
}

FileWatcher::~FileWatcher()
{
    if (descriptor >= 0)
        close(descriptor);
}

std::vector<std::string> FileWatcher::Changed()
{
    std::vector<std::string> changed;
    if (descriptor < 0)
        return changed;
    // Aligned so records can be read through inotify_event pointers; one read may return many
    // events.
    alignas(inotify_event) char buffer[16384];
    for (;;)
    {
        // Reads until the descriptor is empty; a non-blocking read then returns -1, which ends the
        // loop.
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < got;)
        {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the header plus len bytes of padded name. The offset advances before
            // any continue, so skipped events still move the walk on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto folder = folderOf.find(event->wd);
            // Skips events with no name (about the folder itself), events from an unknown watch,
            // and events about subfolders.
            if (folder == folderOf.end() || event->len == 0 || (event->mask & IN_ISDIR) != 0)
                continue;
            std::string name = event->name;
            // Editors' and tools' scratch files come and go beside the real ones.
            if (name.empty() || name[0] == '.' || name.back() == '~' || name.find(".partial") != std::string::npos ||
                name.find(".tmp") != std::string::npos || name.find(".swp") != std::string::npos)
                continue;
            std::string path = folder->second + "/" + name;
            // A linear search keeps the first-seen order and drops repeats, such as a file closed
            // twice within one batch.
            if (std::find(changed.begin(), changed.end(), path) == changed.end())
                changed.push_back(path);
        }
    }
    return changed;
}
