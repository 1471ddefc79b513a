// AssetFile: how the engine reads an asset under Data/ (a shader source, an image) and how it says
// why one could not be used. A read is whole and bounded, and only of a regular file, so a FIFO, a
// directory or a device never stalls or misleads the run. Holds nothing; never throws: the caller
// throws its own message after the line on stderr has said why.
#pragma once

#include <cstddef>
#include <string>

namespace AssetFile
{
    // Far beyond any asset of ours (the sky cross is the largest, well under a megabyte).
    constexpr std::size_t maxBytes = std::size_t(64) << 20;

    // The whole file in bytes; false, after the line on stderr naming the path and why, when it is
    // missing, unreadable, not a regular file or above maxBytes.
    bool Read(const char* path, std::string& bytes);
    // One line on stderr: the path, a colon and why it could not be used.
    void Report(const char* path, const std::string& reason);
}
