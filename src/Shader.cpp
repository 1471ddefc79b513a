// Shader: compiles one stage from its file. On a compile failure the shader object is
// left to the end of the program, as the failure ends the program anyway.
#include "Shader.h"

#include <string>

#include "AssetFile.h"
#include "File.h"
#include "GLContext.h"
#include "Zemb/Exception.h"

Shader::Shader(const Zemb::String& path, GLenum type) : id(0), type(type), path(path)
{
    // Checked before the file is read, so a wrong type is reported as such even for a missing file.
    if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER)
        ZEMB_THROW("Invalid shader type specified");

    Zemb::String source = File::ReadText(path);
    id = glCreateShader(type);
    const GLchar* text = source.CStr() != nullptr ? source.CStr() : "";
    glShaderSource(id, 1, &text, nullptr);
    glCompileShader(id);

    GLint status = GL_FALSE;
    glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return;

    GLchar log[4096] = {};
    glGetShaderInfoLog(id, sizeof(log), nullptr, log);
    // The driver's log names no file: the line on stderr does, with the log's first line.
    std::string first(log);
    first = first.substr(0, first.find('\n'));
    AssetFile::Report(path.CStr() != nullptr ? path.CStr() : "", "does not compile" + (first.empty() ? std::string() : ": " + first));
    ZEMB_THROW(Zemb::String("Shader compile failed:\n") + log);
}

void Shader::Swap(Shader& other)
{
    GLuint mine = id;
    id = other.id;
    other.id = mine;
}

Shader::~Shader()
{
    if (GLContextIsCurrent())
        glDeleteShader(id);
}
