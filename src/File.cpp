// File::ReadText: one text-mode stream, read to its end and closed before returning.
// Only the open is checked; a read error later (a directory, a device that fails) returns
// what was read so far, and the caller reports what that text leads to.
#include "File.h"

#include <cstdio>
#include <string>

#include "Zemb/Exception.h"

namespace
{
    // No source of ours comes near this; it keeps an endless file (a device) from reading forever.
    constexpr size_t maximumBytes = size_t(64) << 20;
}

Zemb::String File::ReadText(const Zemb::String& path)
{
    std::FILE* stream = std::fopen(path.CStr() != nullptr ? path.CStr() : "", "r");
    if (stream == nullptr)
        ZEMB_THROW(Zemb::String("Could not open input file: \"") + path + "\"");

    std::string text;
    char block[65536];
    size_t got;
    while (text.size() < maximumBytes && (got = std::fread(block, 1, sizeof block, stream)) > 0)
        text.append(block, got);
    std::fclose(stream);

    // Taken as a C string on purpose: a NUL byte ends the text.
    return Zemb::String(text.c_str());
}
