// AtomicFile: a file replaced whole or not at all, the one way the project writes what it makes
// (the choreography's source and track files, the tools' images, plots, music and captures). The new
// contents go to a hidden temporary beside the file's place (".NAME.partial"), are flushed to the
// disk, take the replaced file's permission bits and owner, and are renamed over it; through a link
// to a file, the file it names is replaced and the link stays a link. A failure removes the
// temporary and leaves the old file as it was; nothing here throws.
#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>

namespace AtomicFile
{
    // Where a file goes: its folder, resolved, and its name in it.
    struct Place
    {
        std::string folder; // "" for the root
        std::string name;
        std::string Path() const { return folder + "/" + name; }
        std::string Temporary() const { return folder + "/." + name + ".partial"; }
    };

    // path's place; followLink: a link to a file stands for the file it names. False with a reason
    // when the folder does not exist.
    bool Resolve(const std::string& path, bool followLink, Place& place, std::string& why);

    // Writes bytes to a new file at path, flushed to the disk, with old's mode and owner when given
    // (0666 less the umask otherwise). errno holds the cause of a false return.
    bool WriteFlushed(const std::string& path, const std::string& bytes, const struct stat* old);

    // A file made by a writer that needs a path to write to (an image library, an encoder, another
    // process): it writes Temporary(), then Commit puts it in place. Until then, and whenever the
    // commit fails, the destructor removes the temporary.
    class Pending
    {
    public:
        explicit Pending(const std::string& path);
        ~Pending();
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;

        const std::string& Temporary() const { return temporary; }
        // Flushes the temporary, gives it the old file's mode and owner and renames it into place;
        // false with a reason naming the path.
        bool Commit(std::string& why);

    private:
        std::string path;
        Place place;
        std::string resolveError;
        std::string temporary;
        bool committed = false;
    };

    // The whole file from bytes; false with a reason naming the path.
    bool Write(const std::string& path, const std::string& bytes, std::string& why);
    // The whole file from write(temporary), which returns false when it could not write it.
    bool Write(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
               std::string& why);
}
