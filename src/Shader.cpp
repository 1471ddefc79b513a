// Shader: compiles one stage from its file. On a compile failure the shader object is
// left to the end of the program, as the failure ends the program anyway.
#include "Shader.h"

#include <string>

#include "AssetFile.h"
#include "File.h"
#include "GLContext.h"
#include "Zemb/Exception.h"

#include <string>

Shader::Shader(const Zemb::String& path, GLenum type, const Zemb::String& defines)
    : id(0), type(type), path(path), defines(defines)
{
    // Checked before the file is read, so a wrong type is reported as such even for a missing file.
    if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER)
        ZEMB_THROW("Invalid shader type specified");

    Zemb::String text = File::ReadText(path);
    std::string source = text.CStr() != nullptr ? text.CStr() : "";
    // GLSL wants #version before anything but comments, so the definitions follow its line.
    size_t afterVersion = 0;
    size_t version = source.compare(0, 8, "#version") == 0 ? 0 : source.find("\n#version");
    if (version != std::string::npos)
    {
        size_t end = source.find('\n', version + 1);
        afterVersion = end == std::string::npos ? source.size() : end + 1;
    }
    std::string head = source.substr(0, afterVersion);
    std::string rest = source.substr(afterVersion);
    if (!head.empty() && head.back() != '\n')
        head += '\n';
    const GLchar* parts[] = {head.c_str(), defines.CStr() != nullptr ? defines.CStr() : "", rest.c_str()};
    id = glCreateShader(type);
    glShaderSource(id, 3, parts, nullptr);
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
    ZEMB_THROW_KIND(Zemb::String("Shader compile failed:\n") + log, shaderCompile);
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
