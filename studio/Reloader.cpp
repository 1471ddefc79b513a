// Reloader: a shader is compiled alone first, so that its own errors are told apart from
// link errors of the programs that use it.
#include "Reloader.h"

#include <cstdlib>
#include <cstring>

#include "AssetRegistry.h"
#include "GL.h"
#include "Shader.h"
#include "ShaderLog.h"
#include "Zemb/Exception.h"

namespace
{
    bool EndsWith(const std::string& text, const std::string& tail)
    {
        // The size test comes first, so compare never starts before the start of the text.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    std::string Message(const Zemb::Exception& exception)
    {
        // A null message becomes the empty string.
        const char* text = exception.GetMessage().CStr();
        return text != nullptr ? text : "";
    }

    // The driver's log, without the engine's "Shader compile failed:" first line.
    std::string LogOf(const std::string& message)
    {
        size_t newline = message.find('\n');
        // Without a newline the whole message is kept.
        return newline != std::string::npos ? message.substr(newline + 1) : message;
    }
}

Reloader::Reloader(Problems& problems) : problems(problems) {}

bool Reloader::Apply(const std::string& path)
{
    // The extension alone picks the shader stage; every other file goes to the asset path.
    if (EndsWith(path, ".vert"))
        return ApplyShader(path, GL_VERTEX_SHADER);
    if (EndsWith(path, ".frag"))
        return ApplyShader(path, GL_FRAGMENT_SHADER);
    return ApplyAsset(path);
}

bool Reloader::ApplyShader(const std::string& path, unsigned type)
{
    std::vector<AssetRegistry::Rebuild> users = AssetRegistry::Using(path);
    // A file no registered asset uses changes nothing, and its problems are left as they were.
    if (users.empty())
        return false;
    try
    {
        // The shader is compiled on its own and dropped straight away; a shader that fails here
        // never reaches its users, which keep their last good programs.
        Shader alone(path.c_str(), type);
    }
    catch (const Zemb::Exception& exception)
    {
        std::string message = Message(exception);
        // A compile failure is split into problems by line; any other kind becomes one problem
        // without a line.
        if (exception.GetKind() == Zemb::Exception::Kind::shaderCompile)
            problems.Set(path, ParseShaderLog(path, LogOf(message)));
        else
            problems.Set(path, {Problem{path, 0, message}});
        return false;
    }
    std::vector<Problem> failures;
    for (const AssetRegistry::Rebuild& rebuild : users)
    {
        try
        {
            // Every user is rebuilt even after one fails; their link logs are parsed under this
            // shader's path and gathered.
            rebuild();
        }
        catch (const Zemb::Exception& exception)
        {
            for (Problem& problem : ParseShaderLog(path, LogOf(Message(exception))))
                failures.push_back(std::move(problem));
        }
    }
    // No failures clears the shader's entry. True even with link failures, since the users that
    // did link may have changed the picture.
    problems.Set(path, std::move(failures));
    return true;
}

bool Reloader::ApplyAsset(const std::string& path)
{
    std::vector<AssetRegistry::Rebuild> users = AssetRegistry::Using(path);
    if (users.empty())
        return false;
    std::vector<Problem> failures;
    for (const AssetRegistry::Rebuild& rebuild : users)
    {
        try
        {
            rebuild();
        }
        catch (const Zemb::Exception& exception)
        {
            failures.push_back(Problem{path, 0, Message(exception)});
            break; // the same file fails the same way for every user
        }
    }
    // Any failure makes the result false, even when users before the failing one were rebuilt.
    bool changed = failures.empty();
    problems.Set(path, std::move(failures));
    return changed;
}
