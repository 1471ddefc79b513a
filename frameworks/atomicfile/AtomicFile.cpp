// AtomicFile: the temporary beside the place, flushed, given the old file's attributes, renamed.
#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Loops because write may take fewer bytes than asked. It retries a call cut short by a signal
    // (EINTR). A return of 0 counts as failure so the loop cannot spin, and errno stays as the
    // failed write left it.
    bool WriteAll(int descriptor, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += std::size_t(wrote);
        }
        return true;
    }

    // The old file's owner where the process may give it (a file of our own may keep its group
    // only when we are in it; the owner is what matters), then its permission bits.
    bool TakeAttributes(int descriptor, const struct stat& old)
    {
        // Masking st_mode with 07777 drops the file-type bits and keeps the permission, setuid,
        // setgid and sticky bits.
        return (fchown(descriptor, old.st_uid, old.st_gid) == 0 || old.st_uid == geteuid()) &&
               fchmod(descriptor, old.st_mode & 07777) == 0;
    }
}

bool AtomicFile::Resolve(const std::string& path, bool followLink, Place& place, std::string& why)
{
    char resolved[PATH_MAX];
    // With followLink, realpath also resolves a final link, so the file it names is the one
    // replaced. When realpath fails, for example because the file does not exist yet, the path is
    // split as given: "out/a.png" gives folder "out" and name "a.png".
    std::string target = followLink && realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    std::size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    place.name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The folder itself must exist. A missing folder fails here, with errno's reason.
    if (realpath(folder.c_str(), resolved) == nullptr)
    {
        why = "cannot write beside \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // The root resolves to "/" and is stored as "", so Place::Path gives "/x" rather than "//x".
    place.folder = std::strcmp(resolved, "/") == 0 ? "" : resolved;
    return true;
}

bool AtomicFile::WriteFlushed(const std::string& path, const std::string& bytes, const struct stat* old)
{
    // Removing a leftover first lets O_EXCL succeed. With O_NOFOLLOW, a link planted at the path
    // is refused rather than written through.
    unlink(path.c_str());
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0)
        return false;
    bool written = WriteAll(descriptor, bytes) && (old == nullptr || TakeAttributes(descriptor, *old)) &&
                   fsync(descriptor) == 0;
    // Saved before close can change errno, so the cause of a failed write, chown, chmod or fsync
    // is the one reported.
    int error = errno;
    written = close(descriptor) == 0 && written;
    if (!written)
        errno = error != 0 ? error : errno;
    return written;
}

AtomicFile::Pending::Pending(const std::string& path) : path(path)
{
    if (Resolve(path, true, place, resolveError))
        resolveError.clear();
    else
    {
        // The writer fails to make its file in a folder that is not there; Commit says why.
        std::size_t slash = path.find_last_of('/');
        // A leading slash gives folder "", which follows Place's convention for the root: "/x"
        // gives temporary "/.x.partial".
        place.folder = slash == std::string::npos ? "." : path.substr(0, slash);
        place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The temporary sits in the same folder as the file, so the later rename replaces the file
    // within one filesystem.
    temporary = place.Temporary();
    // What a write killed half-way left under this name.
    unlink(temporary.c_str());
}

AtomicFile::Pending::~Pending()
{
    // Covers a writer that failed and every failing return of Commit. After a successful rename,
    // the name no longer belongs to the temporary.
    if (!committed)
        unlink(temporary.c_str());
}

bool AtomicFile::Pending::Commit(std::string& why)
{
    if (!resolveError.empty())
    {
        why = resolveError;
        return false;
    }
    // O_NOFOLLOW refuses a link put at the temporary's name. This descriptor is only used to set
    // attributes and flush.
    int descriptor = open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
    {
        why = "cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    struct stat old;
    // lstat examines the entry itself, not what a link there names. A directory is refused before
    // any attribute changes.
    bool existed = lstat(place.Path().c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
    {
        close(descriptor);
        why = "cannot replace \"" + path + "\": " + std::strerror(EISDIR);
        return false;
    }
    // With no old file, the temporary keeps the mode its writer gave it. Attributes are set before
    // fsync so that they are flushed along with the contents.
    bool flushed = (!existed || TakeAttributes(descriptor, old)) && fsync(descriptor) == 0;
    int error = errno;
    close(descriptor);
    if (!flushed)
    {
        why = "cannot write \"" + path + "\": " + std::strerror(error);
        return false;
    }
    // On failure the temporary stays in place until the destructor removes it.
    if (std::rename(temporary.c_str(), place.Path().c_str()) != 0)
    {
        why = "cannot replace \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    committed = true;
    return true;
}

bool AtomicFile::Write(const std::string& path, const std::string& bytes, std::string& why)
{
    return Write(
        path, [&bytes](const std::string& temporary) { return WriteFlushed(temporary, bytes, nullptr); }, why);
}

bool AtomicFile::Write(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                       std::string& why)
{
    Pending pending(path);
    // Cleared so that a writer that fails without setting errno gets a message with no stale ":
    // reason".
    errno = 0;
    if (!write(pending.Temporary()))
    {
        why = "cannot write \"" + path + "\"" + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    // Pending's destructor runs after this returns and removes the temporary on any failure.
    return pending.Commit(why);
}
