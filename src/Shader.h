// Shader: one compiled GLSL stage (vertex or fragment) made from a source file, optionally with
// preprocessor definitions put in after the file's #version line (one variant of a shader
// that picks its code by them). Owns its GL shader object from construction to destruction;
// a bad type, an unreadable file or a failed compile throws Zemb::Exception (the compile
// failure carries the driver's log).
#pragma once

#include "GL.h"
#include "Zemb/String.h"

class Shader
{
public:
    // type: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
    // defines: lines such as "#define WORLD 2\n", or empty.
    Shader(const Zemb::String& path, GLenum type, const Zemb::String& defines = Zemb::String());
    ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    GLuint GetId() const { return id; }
    GLenum GetType() const { return type; }
    const Zemb::String& GetPath() const { return path; }
    const Zemb::String& GetDefines() const { return defines; }

    // Takes the other shader's GL object and gives it this one's, for a rebuild that
    // replaces a shader only once its successor compiled.
    void Swap(Shader& other);

private:
    GLuint id;
    GLenum type;
    Zemb::String path;
    Zemb::String defines;
};
