// File::ReadText: the whole file through AssetFile, so only a regular file of a bounded size is
// read and a FIFO, a directory or a device is refused at once, with the reason on stderr before
// the exception that names the path.
#include "File.h"

#include <string>

#include "AssetFile.h"
#include "Zemb/Exception.h"

Zemb::String File::ReadText(const Zemb::String& path)
{
    std::string text;
    if (!AssetFile::Read(path.CStr() != nullptr ? path.CStr() : "", text))
        ZEMB_THROW(Zemb::String("Could not open input file: \"") + path + "\"");
    // Taken as a C string on purpose: a NUL byte ends the text.
    return Zemb::String(text.c_str());
}
