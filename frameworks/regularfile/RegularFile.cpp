// RegularFile: POSIX open, fstat and read (Open checks, Read reads what Open accepted). The file is opened without blocking so that a FIFO
// without a writer is refused at once instead of waiting for one; the size fstat reports is only
// a hint (files under /proc claim 0), so the read itself stops one byte past the limit.
#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Closes the descriptor on every way out of Read.
    class Descriptor
    {
    public:
        explicit Descriptor(int fd) : fd(fd) {}
        ~Descriptor()
        {
            if (fd >= 0)
                close(fd);
        }
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;

        // Hands the descriptor on: it is no longer closed here.
        int Release()
        {
            int kept = fd;
            fd = -1;
            return kept;
        }

        int fd;
    };
}

std::string RegularFile::Result::Reason(std::size_t limit) const
{
    switch (status)
    {
    case Status::read:
        return "";
    case Status::cannotOpen:
    case Status::readFailed:
        return std::strerror(error);
    case Status::directory:
        return "is a directory";
    case Status::notRegular:
        return "is not a regular file";
    case Status::tooLarge:
        return "is larger than " + std::to_string(limit) + " bytes";
    }
    return "";
}

int RegularFile::Open(const char* path, std::size_t limit, Result& result)
{
    result = {Status::read, 0};
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        result = {Status::cannotOpen, errno};
        return -1;
    }
    Descriptor file(fd);
    struct stat info;
    if (fstat(fd, &info) != 0)
        result = {Status::readFailed, errno};
    else if (S_ISDIR(info.st_mode))
        result = {Status::directory, 0};
    else if (!S_ISREG(info.st_mode))
        result = {Status::notRegular, 0};
    else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit)
        result = {Status::tooLarge, 0};
    // A regular file never waits; the flag goes so that streaming readers see ordinary reads.
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        result = {Status::readFailed, errno};
    return result.Ok() ? file.Release() : -1;
}

RegularFile::Result RegularFile::Read(const char* path, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    Result opened;
    Descriptor file(Open(path, limit, opened));
    if (file.fd < 0)
        return opened;
    struct stat info;
    if (fstat(file.fd, &info) == 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        // At most one byte beyond the limit is ever held: enough to know the file is too large.
        std::size_t left = limit - bytes.size();
        ssize_t got = read(file.fd, buffer, left < sizeof buffer ? left + 1 : sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            int error = errno;
            bytes.clear();
            return {Status::readFailed, error};
        }
        if (got == 0)
            return {Status::read, 0};
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit)
        {
            bytes.clear();
            return {Status::tooLarge, 0};
        }
    }
}
