// Zemb::Exception: the one error type of the program. It carries a message, the source file
// and line of the throw and a kind, for a host that treats some failures apart (the studio shows
// a shader's compile log by line); copies share the two strings' buffers.
#pragma once

#include "Zemb/String.h"

namespace Zemb
{
    class Exception
    {
    public:
        // What failed, where the message alone would have to be parsed to tell: general for
        // everything else; shaderCompile and programLink carry the driver's log after their
        // message's first line.
        enum class Kind
        {
            general,
            shaderCompile,
            programLink
        };

        Exception(const String& message, const String& file, int line, Kind kind = Kind::general)
            : message(message), file(file), line(line), kind(kind)
        {
        }

        String GetMessage() const { return message; }
        String GetFile() const { return file; }
        int GetLine() const { return line; }
        Kind GetKind() const { return kind; }

    private:
        String message;
        String file;
        int line;
        Kind kind;
    };
}

namespace Zemb
{
    inline void ThrowException(const char* message, const char* file, int line)
    {
        throw Exception(String(message), String(file), line);
    }
}

// __FILE__ is relative to the repository root: the build maps its own prefix away.
#define ZEMB_THROW(message) throw ::Zemb::Exception((message), ::Zemb::String(__FILE__), __LINE__)
#define ZEMB_THROW_KIND(message, kind) \
    throw ::Zemb::Exception((message), ::Zemb::String(__FILE__), __LINE__, ::Zemb::Exception::Kind::kind)
