// RegularFile: how the plain libraries and the tools read a data file whole. Only a regular file is
// read, and never more than a stated number of bytes: a directory, a FIFO, a device such as
// /dev/zero, or a file above the bound is refused before anything is read, and opening never waits
// on a FIFO. No exceptions: the answer says what went wrong, for the caller's own message.
#pragma once

#include <cstddef>
#include <string>

namespace RegularFile
{
    enum class Status
    {
        read,       // bytes hold the whole file
        cannotOpen, // error holds errno (no such file, no permission)
        directory,
        notRegular, // a FIFO, a device or a socket
        tooLarge,   // more than the limit, whatever the file's size claims
        readFailed, // error holds errno
    };

    struct Result
    {
        Status status;
        int error; // errno of the failed call, for cannotOpen and readFailed; 0 otherwise

        bool Ok() const { return status == Status::read; }
        // Why the file was not read, to follow its quoted path: "is a directory", "No such file or
        // directory", "is larger than 16777216 bytes"; empty when it was read.
        std::string Reason(std::size_t limit) const;
    };

    // Reads the whole file at path into bytes (replacing what they held) when it is a regular file
    // of at most limit bytes. bytes are left empty on any failure.
    Result Read(const char* path, std::size_t limit, std::string& bytes);

    // Opens path for reading when it is a regular file of at most limit bytes, for a reader that
    // streams rather than reads whole (the music's decoder). The same checks as Read, without
    // waiting on a FIFO; the descriptor returned blocks as usual and belongs to the caller, who
    // closes it. -1 when refused, with the answer saying why.
    int Open(const char* path, std::size_t limit, Result& result);
}
