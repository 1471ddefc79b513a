// Program: links two shaders when constructed. On a link failure the program object is
// deleted before the throw: the demo ends on it, but the studio relinks again and again.
#include "Program.h"

#include "AssetFile.h"
#include "AssetRegistry.h"
#include "GLContext.h"
#include "Shader.h"
#include "Zemb/Exception.h"

namespace
{
    std::string PathText(const Shader& shader)
    {
        const char* text = shader.GetPath().CStr();
        return text != nullptr ? text : "";
    }
}

Program::Program(Shader* vertexShader, Shader* fragmentShader)
    : id(0), vertexShader(nullptr), fragmentShader(nullptr)
{
    if (vertexShader == nullptr || fragmentShader == nullptr)
        ZEMB_THROW("Invalid vertex or fragment shader.");
    this->vertexShader = vertexShader;
    this->fragmentShader = fragmentShader;

    id = glCreateProgram();
    glAttachShader(id, vertexShader->GetId());
    glAttachShader(id, fragmentShader->GetId());
    glLinkProgram(id);

    GLint status = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
    {
        AssetRegistry::Add(this, {PathText(*vertexShader), PathText(*fragmentShader)}, [this] { Rebuild(); });
        return;
    }

    GLchar log[4096] = {};
    glGetProgramInfoLog(id, sizeof(log), nullptr, log);
    // The driver's log names no file: the line on stderr names both.
    AssetFile::Report((PathText(*vertexShader) + " and " + PathText(*fragmentShader)).c_str(), "do not link");
    glDeleteProgram(id);
    id = 0;
    ZEMB_THROW_KIND(Zemb::String("Program link failed:\n") + log, programLink);
}

Program::~Program()
{
    AssetRegistry::Remove(this);
    if (!GLContextIsCurrent())
        return;
    glUseProgram(0);
    glDeleteProgram(id);
}

void Program::Rebuild()
{
    Shader vertex(vertexShader->GetPath(), vertexShader->GetType(), vertexShader->GetDefines());
    Shader fragment(fragmentShader->GetPath(), fragmentShader->GetType(), fragmentShader->GetDefines());
    Program linked(&vertex, &fragment);
    // The stand-ins leave with the old GL objects and delete them.
    vertexShader->Swap(vertex);
    fragmentShader->Swap(fragment);
    GLuint old = id;
    id = linked.id;
    linked.id = old;
}

void Program::Use()
{
    glUseProgram(id);
}

void Program::Unuse()
{
    glUseProgram(0);
}

void Program::SetUniform(const char* name, float value)
{
    glUniform1f(glGetUniformLocation(id, name), value);
}

void Program::SetUniform(const char* name, int value)
{
    glUniform1i(glGetUniformLocation(id, name), value);
}

void Program::SetUniform(const char* name, const float matrix[16])
{
    glUniformMatrix4fv(glGetUniformLocation(id, name), 1, GL_FALSE, matrix);
}
