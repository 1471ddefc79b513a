// AssetFile: RegularFile for the read, stderr flushed at once for the report, so the line comes
// before a fatal report or a hang elsewhere.
#include "AssetFile.h"

#include <cstdio>

#include "RegularFile.h"

bool AssetFile::Read(const char* path, std::string& bytes)
{
    RegularFile::Result result = RegularFile::Read(path, maxBytes, bytes);
    if (!result.Ok())
        Report(path, result.Reason(maxBytes));
    return result.Ok();
}

void AssetFile::Report(const char* path, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", path, reason.c_str());
    std::fflush(stderr);
}
