// Shaders, programs, textures, cube textures and render targets on the real headless GL
// context: one GLWindow for the whole process, fixture files written to a temporary
// directory, results read back from GL itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "CubeTexture.h"
#include "GL.h"
#include "GLContext.h"
#include "Program.h"
#include "RenderTarget.h"
#include "ScratchFolder.h"
#include "Shader.h"
#include "Texture.h"
#include "Window.h"
#include "Zemb/Exception.h"

namespace
{
    // GL queries the tests need beyond what the program itself calls.
    PFNGLGETUNIFORMFVPROC getUniformfv;
    PFNGLGETUNIFORMIVPROC getUniformiv;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getAttachmentParameter;
    PFNGLISFRAMEBUFFERPROC isFramebuffer;
    PFNGLISRENDERBUFFERPROC isRenderbuffer;
    // Called after a delete to tell whether the name still names a live object.
    PFNGLISSHADERPROC isShader;
    PFNGLISPROGRAMPROC isProgram;

    // Looks up one entry point by name and stores it in the pointer it was given; T must be that
    // pointer's function type. ASSERT_NE returns only from Fetch, so a missing entry point fails
    // the run at startup while the remaining lookups still go ahead, and the name is streamed into
    // the failure message.
    template <typename T> void Fetch(T& slot, const char* name)
    {
        slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
        ASSERT_NE(slot, nullptr) << name;
    }

    // Owns the process-wide GL window. gtest calls SetUp once before the first test and TearDown
    // once after the last, so every fixture shares one context and the resources made in it.
    class GLEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            // The window is made first so that a GL context exists when Extensions::Load and the
            // lookups below ask SDL for entry points.
            window.emplace("test", false, 1024, 768, 0);
            Extensions::Load();
            Fetch(getUniformfv, "glGetUniformfv");
            Fetch(getUniformiv, "glGetUniformiv");
            Fetch(checkFramebufferStatus, "glCheckFramebufferStatus");
            Fetch(getAttachmentParameter, "glGetFramebufferAttachmentParameteriv");
            Fetch(isFramebuffer, "glIsFramebuffer");
            Fetch(isRenderbuffer, "glIsRenderbuffer");
            Fetch(isShader, "glIsShader");
            Fetch(isProgram, "glIsProgram");
        }

        // Destroying the window here, rather than at static destruction, ends the context while
        // gtest is still running.
        void TearDown() override { window.reset(); }

    private:
        // Held in std::optional so that it is built in SetUp, after the test framework is up,
        // instead of at static initialisation.
        std::optional<GLWindow> window;
    };

    ::testing::Environment* const glEnvironment = ::testing::AddGlobalTestEnvironment(new GLEnvironment);

    // Reads one integer of GL state, such as a binding or the current program. An unknown name
    // leaves 0 and raises a GL error, which the fixture's TearDown then reports.
    GLint GetInteger(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // Runs `body` and returns the message of the Zemb::Exception it throws; fails the test
    // when it throws nothing. The thrower's file goes to `file` when asked for.
    std::string MessageOf(const std::function<void()>& body, std::string* file = nullptr,
                          Zemb::Exception::Kind* kind = nullptr)
    {
        // Only a Zemb::Exception is caught; any other exception escapes to gtest, which fails the
        // test with its own message.
        try
        {
            body();
        }
        catch (const Zemb::Exception& e)
        {
            // The out-parameters are filled only on a throw and only when non-null, so callers can
            // preset `kind` to a value the thrower must overwrite.
            if (file != nullptr)
                *file = e.GetFile().CStr();
            if (kind != nullptr)
                *kind = e.GetKind();
            return e.GetMessage().CStr();
        }
        // Non-fatal, so the caller goes on, and its comparison against the expected message also
        // fails on the empty string returned below.
        ADD_FAILURE() << "no Zemb::Exception thrown";
        return "";
    }

    class GLResourcesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // With an empty directory, Path() would build names such as "/a.vert" at the
            // filesystem root.
            ASSERT_FALSE(directory.empty());
            ASSERT_TRUE(GLContextIsCurrent());
            // glGetError returns and clears one flag per call, and several may be set, so it is
            // called until it reports none; that keeps an error left by an earlier test from being
            // blamed on this one.
            while (glGetError() != GL_NO_ERROR)
            {
            }
        }

        void TearDown() override
        {
            // Any error a test leaves set fails that test, so each test must also consume the
            // errors it causes on purpose.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }

        // Only builds the name; no file is created, which the tests for absent files rely on.
        std::string Path(const char* name) const { return directory + "/" + name; }

        // Writes `text` to the named file and returns its full path, the form the constructors
        // under test take.
        std::string Write(const char* name, const std::string& text) const
        {
            return scratch.Write(name, text);
        }

        // Declared before `directory`, which is initialised from it; members are built in
        // declaration order, so swapping the two would read an unbuilt folder.
        ScratchFolder scratch{"kelvo_gl"};
        const std::string directory = scratch.Path().string();
    };

    // Copies gl_Vertex straight to gl_Position, so vertex positions are taken as clip-space
    // coordinates; GLSL 1.10 still provides the built-in vertex attribute.
    const char* const passThroughVertex = "#version 110\nvoid main() { gl_Position = gl_Vertex; }\n";

    // The driver's own log for a source, compiled here without the class under test.
    std::string CompileLog(GLenum type, const std::string& source)
    {
        // Builds the expected text independently of Shader so that the exception message can be
        // compared with the driver's log byte for byte.
        GLuint id = glCreateShader(type);
        const GLchar* text = source.c_str();
        glShaderSource(id, 1, &text, nullptr);
        glCompileShader(id);
        GLint length = 0;
        // GL_INFO_LOG_LENGTH counts the terminating NUL and is 0 when there is no log; the extra
        // element keeps at least one zeroed byte, so an empty log yields "".
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
        std::vector<GLchar> log(static_cast<size_t>(length) + 1);
        glGetShaderInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteShader(id);
        // The std::string stops at the first NUL, dropping the terminator and the spare byte.
        return log.data();
    }

    // Four bytes in R, G, B, A order, the layout used by GL_RGBA with GL_UNSIGNED_BYTE and by the
    // stb writers, so a vector of Pixel serves as a packed image buffer.
    struct Pixel
    {
        unsigned char r, g, b, a;
        bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    };

    std::ostream& operator<<(std::ostream& out, const Pixel& p)
    {
        // Channels are widened to int so gtest prints numbers rather than raw characters.
        return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    }

    // Level 0 of a bound texture target (GL_TEXTURE_2D or one cube face) as RGBA rows, row 0 first.
    std::vector<Pixel> ReadImage(GLenum target, int* width = nullptr, int* height = nullptr)
    {
        // Sizes come from GL, not from the caller; a target with no image reports 0 x 0, the
        // vector is empty and glGetTexImage writes nothing.
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<Pixel> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        // With byte alignment each row is exactly w * 4 bytes with no padding; the setting stays
        // in GL state for later reads.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (width != nullptr)
            *width = w;
        if (height != nullptr)
            *height = h;
        return pixels;
    }

    std::vector<Pixel> ReadTexture(GLuint id, int* width = nullptr, int* height = nullptr)
    {
        // Rebinding to 0 afterwards keeps GL_TEXTURE_BINDING_2D at 0, which several tests assert
        // right after a constructor.
        glBindTexture(GL_TEXTURE_2D, id);
        std::vector<Pixel> pixels = ReadImage(GL_TEXTURE_2D, width, height);
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }
}

// ---------------------------------------------------------------------------------------
// Shaders and programs

class ShaderTest : public GLResourcesTest
{
};

TEST_F(ShaderTest, LinksUsesAndSetsUniformsByName)
{
    // Each uniform type reaches a different SetUniform overload; all three feed the output, so the
    // compiler keeps them active and they get locations.
    std::string fragment = "#version 110\n"
                           "uniform float level;\n"
                           "uniform int unit;\n"
                           "uniform mat4 transform;\n"
                           "void main() { gl_FragColor = transform * vec4(level, float(unit), 0.0, 1.0); }\n";
    Shader vertexShader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    Shader fragmentShader(Write("a.frag", fragment).c_str(), GL_FRAGMENT_SHADER);
    EXPECT_EQ(vertexShader.GetType(), static_cast<GLenum>(GL_VERTEX_SHADER));
    EXPECT_EQ(fragmentShader.GetType(), static_cast<GLenum>(GL_FRAGMENT_SHADER));

    Program program(&vertexShader, &fragmentShader);
    program.Use();
    // GetId returns a GLuint while the query yields a GLint, hence the cast.
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(program.GetId()));

    // Sixteen distinct values make a transposed upload visible: element 1 would read 5 instead of
    // 2.
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    program.SetUniform("level", 0.75f);
    program.SetUniform("unit", 3);
    program.SetUniform("transform", matrix);
    program.SetUniform("notInTheProgram", 1.0f); // location -1: sets nothing, reports nothing
    program.SetUniform("notInTheProgram", 1);
    program.SetUniform("notInTheProgram", matrix);
    // Checked before the read-backs, so an error from the absent-name calls is not confused with
    // one from the queries.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLfloat level = 0;
    GLint unit = 0;
    GLfloat transform[16] = {};
    // Values are read back through glGetUniform, not through Program, so the test sees what GL
    // stored; 0.75 is exact in binary, so exact float comparison holds.
    getUniformfv(program.GetId(), glGetUniformLocation(program.GetId(), "level"), &level);
    getUniformiv(program.GetId(), glGetUniformLocation(program.GetId(), "unit"), &unit);
    getUniformfv(program.GetId(), glGetUniformLocation(program.GetId(), "transform"), transform);
    EXPECT_EQ(level, 0.75f);
    EXPECT_EQ(unit, 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform[i], matrix[i]) << "element " << i << " (column-major, not transposed)";

    // Static; afterwards no program is current.
    Program::Unuse();
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
}

TEST_F(ShaderTest, DestructorsDeleteTheirObjects)
{
    // Allocated with new so that the order of destruction can be chosen: shaders first, then a
    // program that is in use.
    Shader* vertexShader = new Shader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    Shader* fragmentShader =
        new Shader(Write("a.frag", "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n").c_str(),
                   GL_FRAGMENT_SHADER);
    Program* program = new Program(vertexShader, fragmentShader);
    GLuint programId = program->GetId(), vertexId = vertexShader->GetId(),
           fragmentId = fragmentShader->GetId();

    // A shader may go before the program that uses it: GL keeps it while it is attached.
    delete vertexShader;
    delete fragmentShader;
    // GL only flags a current program for deletion and keeps it bound, so GL_CURRENT_PROGRAM reads
    // 0 below only if the destructor stops using the program before deleting it.
    program->Use();
    delete program;
    EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
    // Once the program is gone, its flagged shaders are detached and freed, so all three names
    // report false.
    EXPECT_FALSE(isProgram(programId));
    EXPECT_FALSE(isShader(vertexId));
    EXPECT_FALSE(isShader(fragmentId));
}

TEST_F(ShaderTest, CompileFailureCarriesTheDriverLog)
{
    // Each case is a source the driver rejects, paired with its stage.
    struct Case
    {
        GLenum type;
        const char* source;
    };
    const Case cases[] = {
        {GL_VERTEX_SHADER, "#version 110\nvoid main() { gl_Position = undeclared; }\n"},
        {GL_FRAGMENT_SHADER, "#version 110\nvoid main() { gl_FragColor = vec4(1.0) }\n"},
        // An empty file reaches the driver as empty text, which is no translation unit.
        {GL_FRAGMENT_SHADER, ""},
    };
    for (const Case& c : cases)
    {
        // The source labels any failure, so one broken case can be told from the others.
        SCOPED_TRACE(c.source);
        std::string log = CompileLog(c.type, c.source);
        ASSERT_FALSE(log.empty());
        std::string path = Write("broken.glsl", c.source);
        std::string file;
        // Preset to general so that the expected shaderCompile value can only come from the
        // thrower.
        Zemb::Exception::Kind kind = Zemb::Exception::Kind::general;
        std::string message = MessageOf([&] { Shader shader(path.c_str(), c.type); }, &file, &kind);
        // The message is the fixed prefix followed by the driver's log verbatim, and `file` names
        // the source file recorded in the exception.
        EXPECT_EQ(message, "Shader compile failed:\n" + log);
        EXPECT_EQ(file, "src/Shader.cpp");
        EXPECT_EQ(kind, Zemb::Exception::Kind::shaderCompile) << "the studio tells a compile log by its kind";
    }
}

TEST_F(ShaderTest, LongCompileLogIsCutTo4095Characters)
{
    // 300 lines, each assigning a vec3 to a float, give one error apiece; the assertion below
    // confirms that the combined log passes 4095 characters before the test relies on it.
    std::string source = "#version 110\nvoid main()\n{\n";
    for (int i = 0; i < 300; ++i)
        source += "    float value" + std::to_string(i) + " = vec3(1.0);\n";
    source += "    gl_FragColor = vec4(1.0);\n}\n";
    std::string log = CompileLog(GL_FRAGMENT_SHADER, source);
    ASSERT_GT(log.size(), 4095u) << "the driver must report enough errors for this test";

    std::string path = Write("long.frag", source);
    std::string message = MessageOf([&] { Shader shader(path.c_str(), GL_FRAGMENT_SHADER); });
    // Only the first 4095 characters of the log follow the prefix.
    EXPECT_EQ(message, "Shader compile failed:\n" + log.substr(0, 4095));
}

TEST_F(ShaderTest, LinkFailureCarriesTheDriverLog)
{
    // Declared, never defined: compiles, cannot link.
    std::string fragment =
        "#version 110\nfloat missing();\nvoid main() { gl_FragColor = vec4(missing()); }\n";
    Shader vertexShader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    Shader fragmentShader(Write("a.frag", fragment).c_str(), GL_FRAGMENT_SHADER);

    // A reference link of the same two shaders, outside Program, supplies the exact log to expect;
    // it is deleted before counting, so it does not enter `before`.
    GLuint reference = glCreateProgram();
    glAttachShader(reference, vertexShader.GetId());
    glAttachShader(reference, fragmentShader.GetId());
    glLinkProgram(reference);
    // Zero-filled, so strlen is 0 if the driver writes nothing, which the assertion below catches.
    GLchar log[16384] = {};
    glGetProgramInfoLog(reference, sizeof(log), nullptr, log);
    glDeleteProgram(reference);
    ASSERT_GT(std::strlen(log), 0u);

    // The studio relinks after every saved shader: a failed link must not leave its program behind.
    using IsProgram = GLboolean(APIENTRY*)(GLuint);
    // This local pointer shadows the one fetched at startup; both look up glIsProgram.
    auto isProgram = reinterpret_cast<IsProgram>(SDL_GL_GetProcAddress("glIsProgram"));
    ASSERT_NE(isProgram, nullptr);
    // Counts live program objects among names 1 to 4095; a program left behind by the failed
    // constructor would raise the count by one.
    auto programs = [&] {
        int count = 0;
        for (GLuint name = 1; name < 4096; ++name)
            count += isProgram(name) ? 1 : 0;
        return count;
    };
    int before = programs();
    std::string file;
    Zemb::Exception::Kind kind = Zemb::Exception::Kind::general;
    // When a constructor throws, no destructor runs for that object, so whatever it created must
    // be released inside the constructor for the count to match.
    std::string message = MessageOf([&] { Program program(&vertexShader, &fragmentShader); }, &file, &kind);
    EXPECT_EQ(message, std::string("Program link failed:\n") + log);
    EXPECT_EQ(file, "src/Program.cpp");
    EXPECT_EQ(kind, Zemb::Exception::Kind::programLink);
    EXPECT_EQ(programs(), before);
}

TEST_F(ShaderTest, TypeIsCheckedBeforeTheFileIsRead)
{
    // Zero, two GL stages Shader does not take, and an enum that is no shader stage at all.
    const GLenum badTypes[] = {0, GL_GEOMETRY_SHADER, GL_COMPUTE_SHADER, GL_TEXTURE_2D};
    for (GLenum type : badTypes)
    {
        SCOPED_TRACE(type);
        std::string file;
        // Path() creates nothing, so if the file were read first, the message would be the
        // missing-file one instead.
        EXPECT_EQ(MessageOf([&] { Shader shader(Path("absent.glsl").c_str(), type); }, &file),
                  "Invalid shader type specified");
        EXPECT_EQ(file, "src/Shader.cpp");
    }
}

TEST_F(ShaderTest, MissingFileGivesTheFileMessage)
{
    std::string path = Path("absent.vert");
    std::string file;
    // Preset to shaderCompile so that the expected general can only be written by the thrower.
    Zemb::Exception::Kind kind = Zemb::Exception::Kind::shaderCompile;
    // The missing file is reported by the file reader, so `file` names File.cpp rather than
    // Shader.cpp, and the path appears in quotes.
    EXPECT_EQ(MessageOf([&] { Shader shader(path.c_str(), GL_VERTEX_SHADER); }, &file, &kind),
              "Could not open input file: \"" + path + "\"");
    EXPECT_EQ(file, "src/File.cpp");
    EXPECT_EQ(kind, Zemb::Exception::Kind::general) << "no compile log to read by line";
}

TEST_F(ShaderTest, DefinitionsFollowTheVersionLineAndSurviveARebuild)
{
    // Comments may stand before #version; the definitions must come after it, and a variant
    // compiled from the same file with other definitions is a different program.
    std::string fragment = "// a comment first, as our shaders have\n"
                           "#version 110\n"
                           "uniform float level;\n"
                           "void main() { gl_FragColor = vec4(level * float(VARIANT), 0.0, 0.0, 1.0); }\n";
    // One file serves both builds below; only the definitions passed differ.
    std::string path = Write("variant.frag", fragment);
    Shader vertexShader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    // Without definitions, VARIANT is an undeclared identifier and compilation fails.
    EXPECT_THROW(Shader(path.c_str(), GL_FRAGMENT_SHADER), Zemb::Exception) << "VARIANT is undefined without them";
    // With VARIANT defined as 3, the fragment computes level * 3.0 and compiles; GetDefines
    // returns the text exactly as given.
    Shader fragmentShader(path.c_str(), GL_FRAGMENT_SHADER, "#define VARIANT 3\n");
    EXPECT_STREQ(fragmentShader.GetDefines().CStr(), "#define VARIANT 3\n");
    Program program(&vertexShader, &fragmentShader);
    // After Rebuild, no GL error is pending, and the fragment shader the program holds still
    // carries the same definitions.
    program.Rebuild();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_STREQ(program.GetFragmentShader()->GetDefines().CStr(), "#define VARIANT 3\n");
}

TEST_F(ShaderTest, SourceEndsAtItsFirstNulByte)
{
    // Everything after the NUL would break the compile if it reached the driver.
    std::string source =
        std::string("#version 110\nvoid main() { gl_Position = gl_Vertex; }\n") + '\0' + "this is not GLSL";
    // Appending the char '\0' puts a real NUL inside the std::string, where a literal would have
    // ended; the file therefore holds the text after it too.
    Shader shader(Write("nul.vert", source).c_str(), GL_VERTEX_SHADER);
    GLint status = GL_FALSE;
    // Read from GL rather than inferred from the constructor returning.
    glGetShaderiv(shader.GetId(), GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
}

TEST_F(ShaderTest, NullShaderFailsBeforeAnyGLCall)
{
    Shader vertexShader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    Shader fragmentShader(
        Write("a.frag", "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n").c_str(),
        GL_FRAGMENT_SHADER);
    // Every combination with at least one null shader.
    struct Case
    {
        Shader* vertex;
        Shader* fragment;
    };
    const Case cases[] = {{&vertexShader, nullptr}, {nullptr, &fragmentShader}, {nullptr, nullptr}};

    // With the entry points emptied any GL call of the program would crash the test.
    Extensions::Reset();
    // Messages are only collected while the table is empty, and Load comes before any expectation,
    // so the entry points are back even when a case fails.
    std::vector<std::string> messages;
    for (const Case& c : cases)
        messages.push_back(MessageOf([&] { Program program(c.vertex, c.fragment); }));
    Extensions::Load();

    for (const std::string& message : messages)
        EXPECT_EQ(message, "Invalid vertex or fragment shader.");
}

// ---------------------------------------------------------------------------------------
// Textures

class TextureTest : public GLResourcesTest
{
};

TEST_F(TextureTest, EveryChannelLayoutArrivesAsRgba)
{
    // 3 x 2 pixels, every one different, so a flip or a channel shift shows.
    const int width = 3, height = 2;
    // Row-major, top row first: indices 0 to 2 are the top row as stbi_write_png stores it.
    const Pixel source[width * height] = {{10, 20, 30, 40},     {50, 60, 70, 80},     {90, 100, 110, 120},
                                          {130, 140, 150, 160}, {170, 180, 190, 200}, {210, 220, 230, 250}};
    struct Case
    {
        const char* name;
        int components;
        bool jpeg;
        std::function<Pixel(const Pixel&)> expected;
    };
    // Each layout keeps the first `components` channels of a source pixel, and the lambda gives
    // what GL_RGBA must hold: grey repeats the one value, and a missing alpha becomes 255.
    // Example: {50, 60, 70, 80} written with 2 components is the bytes 50, 60 and must read back
    // as {50, 50, 50, 60}.
    const Case cases[] = {
        {"rgba.png", 4, false, [](const Pixel& p) { return p; }},
        {"rgb.png", 3, false,
         [](const Pixel& p) {
             return Pixel{p.r, p.g, p.b, 255};
         }},
        {"grey.png", 1, false,
         [](const Pixel& p) {
             return Pixel{p.r, p.r, p.r, 255};
         }},
        {"greyalpha.png", 2, false,
         [](const Pixel& p) {
             return Pixel{p.r, p.r, p.r, p.g};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes;
        for (const Pixel& p : source)
        {
            const unsigned char channels[4] = {p.r, p.g, p.b, p.a};
            // Takes the leading channels only, so grey is r, and grey-alpha is r then g.
            bytes.insert(bytes.end(), channels, channels + c.components);
        }
        std::string path = Path(c.name);
        // stb returns 0 on failure; the row stride is width * components bytes with no padding.
        ASSERT_NE(
            stbi_write_png(path.c_str(), width, height, c.components, bytes.data(), width * c.components), 0);

        Texture texture(path.c_str());
        EXPECT_EQ(texture.GetWidth(), width);
        EXPECT_EQ(texture.GetHeight(), height);
        // The constructor must leave no 2D texture bound.
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 0);
        int w = 0, h = 0;
        std::vector<Pixel> pixels = ReadTexture(texture.GetId(), &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        // Index-by-index equality also proves that the file's top row lands in texture row 0, so
        // the loader does not flip the image.
        for (int i = 0; i < width * height; ++i)
            EXPECT_EQ(pixels[i], c.expected(source[i])) << "pixel " << i;
    }
}

TEST_F(TextureTest, JpegArrivesOpaque)
{
    // A flat colour survives the lossy coding almost exactly; alpha must be exactly 255.
    const int width = 16, height = 16;
    std::vector<unsigned char> bytes;
    // Every pixel is the same colour, three bytes each.
    for (int i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), {200, 100, 50});
    std::string path = Path("flat.jpg");
    // Quality 100, the highest stb accepts, keeps the flat colour within the tolerance of 4 below.
    ASSERT_NE(stbi_write_jpg(path.c_str(), width, height, 3, bytes.data(), 100), 0);

    Texture texture(path.c_str());
    std::vector<Pixel> pixels = ReadTexture(texture.GetId());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    for (const Pixel& p : pixels)
    {
        EXPECT_NEAR(p.r, 200, 4);
        EXPECT_NEAR(p.g, 100, 4);
        EXPECT_NEAR(p.b, 50, 4);
        // JPEG stores no alpha, so the loader must supply exactly 255; ASSERT stops at the first
        // pixel that differs instead of reporting all 256.
        ASSERT_EQ(p.a, 255);
    }
}

TEST_F(TextureTest, FiltersAreLinearWithoutMipmapsAndWrapIsDefault)
{
    const unsigned char pixel[4] = {1, 2, 3, 4};
    std::string path = Path("one.png");
    ASSERT_NE(stbi_write_png(path.c_str(), 1, 1, 4, pixel, 4), 0);
    Texture fromFile(path.c_str());
    // The size-only constructor must get the same parameters as a texture loaded from a file.
    Texture empty(320, 200);

    for (const Texture* texture : {&fromFile, &empty})
    {
        glBindTexture(GL_TEXTURE_2D, texture->GetId());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_REPEAT);
        // Level 0's internal format must be plain GL_RGBA for both kinds.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
        EXPECT_EQ(value, GL_RGBA);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    EXPECT_EQ(empty.GetWidth(), 320);
    EXPECT_EQ(empty.GetHeight(), 200);
    int w = 0, h = 0;
    // Only the sizes are checked here, not the contents.
    ReadTexture(empty.GetId(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(TextureTest, UndecodableFileNamesThePath)
{
    // A text file and a zero-byte file, alongside a path that does not exist, must all fail the
    // same way.
    Write("notes.png", "this is not an image");
    Write("empty.png", "");
    const char* const names[] = {"absent.png", "notes.png", "empty.png"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        std::string path = Path(name);
        std::string file;
        EXPECT_EQ(MessageOf([&] { Texture texture(path.c_str()); }, &file),
                  "Could not load texture \"" + path + "\"");
        EXPECT_EQ(file, "src/Texture.cpp");
        // A failed load must leave no texture bound.
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 0);
    }
}

TEST_F(TextureTest, DestructorDeletesTheTexture)
{
    Texture* texture = new Texture(4, 4);
    GLuint id = texture->GetId();
    // glIsTexture is core GL 1.1, so it is called directly rather than through the fetched
    // pointers.
    ASSERT_TRUE(glIsTexture(id));
    delete texture;
    EXPECT_FALSE(glIsTexture(id));
}

// ---------------------------------------------------------------------------------------
// Cube textures

namespace
{
    // A pixel of the cross image's grid that names its cell and its place in the cell, so a
    // face read back shows where each of its pixels came from.
    Pixel GridPixel(int x, int y, int cellWidth, int cellHeight)
    {
        // Example with 400-pixel cells: (650, 1210) is column 1, row 3, so cell 10 and red 205;
        // local (250, 10) gives green 250, blue 10 and alpha 200, since both high bytes are 0.
        int column = x / cellWidth, row = y / cellHeight;
        int localX = x % cellWidth, localY = y % cellHeight;
        // Red names the cell (5 to 225 for the 12 cells), green and blue hold the low bytes of the
        // local position, and alpha carries the high bytes, 200 to 205 for cells up to 400 pixels.
        return Pixel{static_cast<unsigned char>(20 * (row * 3 + column) + 5),
                     static_cast<unsigned char>(localX & 255), static_cast<unsigned char>(localY & 255),
                     static_cast<unsigned char>(200 + (localX >> 8) + 4 * (localY >> 8))};
    }

    // Red 255 is above any cell's red, so a magenta pixel read into a face always shows as a
    // mismatch.
    const Pixel outsideGrid = {255, 0, 255, 255};

    // Writes a cross of the given size whose grid cells are cellWidth x cellHeight; pixels
    // beyond the grid are magenta.
    void WriteCross(const std::string& path, int width, int height, int cellWidth, int cellHeight)
    {
        // The grid covers 3 cells across and 4 down; any columns or rows beyond it are remainders
        // the loader must ignore.
        std::vector<Pixel> image(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image[static_cast<size_t>(y) * width + x] = (x < 3 * cellWidth && y < 4 * cellHeight)
                                                                ? GridPixel(x, y, cellWidth, cellHeight)
                                                                : outsideGrid;
        // ASSERT inside a void helper ends only the helper; the calling test goes on to its own
        // checks.
        ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, image.data(), width * 4), 0);
    }

    std::vector<Pixel> ReadFace(const CubeTexture& texture, int face, int* width, int* height)
    {
        glBindTexture(GL_TEXTURE_CUBE_MAP, texture.GetId());
        // GL's six face targets are consecutive in the order +X, -X, +Y, -Y, +Z, -Z, so face index
        // 0 to 5 selects them by offset.
        std::vector<Pixel> pixels = ReadImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, width, height);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return pixels;
    }

    // Compares every face with its cell of the vertical cross; -Z is the bottom cell turned
    // by 180 degrees.
    void ExpectCrossFaces(const CubeTexture& texture, int size)
    {
        struct Face
        {
            const char* name;
            int column, row;
        };
        // Cell positions in the cross: +Y on top, then -X, +Z and +X across the second row, -Y in
        // the third and -Z at the bottom.
        const Face faces[6] = {{"+X", 2, 1}, {"-X", 0, 1}, {"+Y", 1, 0},
                               {"-Y", 1, 2}, {"+Z", 1, 1}, {"-Z", 1, 3}};
        for (int f = 0; f < 6; ++f)
        {
            SCOPED_TRACE(faces[f].name);
            int w = 0, h = 0;
            std::vector<Pixel> pixels = ReadFace(texture, f, &w, &h);
            ASSERT_EQ(w, size);
            ASSERT_EQ(h, size);
            int mismatches = 0;
            // At most five mismatches per face are reported, which keeps a failing 400-pixel face
            // from flooding the output.
            for (int r = 0; r < size && mismatches < 5; ++r)
                for (int c = 0; c < size && mismatches < 5; ++c)
                {
                    // For -Z, face pixel (c, r) comes from image (2 * size - 1 - c, 4 * size - 1 -
                    // r). With size 4, face pixel (0, 0) is image pixel (7, 15), the bottom cell's
                    // bottom-right corner.
                    Pixel expected =
                        f == 5 ? GridPixel(size + size - 1 - c, 4 * size - 1 - r, size, size)
                               : GridPixel(faces[f].column * size + c, faces[f].row * size + r, size, size);
                    Pixel actual = pixels[static_cast<size_t>(r) * size + c];
                    if (!(actual == expected))
                    {
                        ++mismatches;
                        ADD_FAILURE()
                            << "row " << r << " column " << c << ": " << actual << " expected " << expected;
                    }
                }
        }
    }
}

class CubeTextureTest : public GLResourcesTest
{
};

TEST_F(CubeTextureTest, CutsTheSixFacesFromAVerticalCross)
{
    struct Case
    {
        int width, height, face;
    };
    // Full-size crosses as the demo's own, with and without remainders that must be ignored.
    const Case cases[] = {{12, 16, 4}, {14, 19, 4}, {1200, 1600, 400}, {1202, 1603, 400}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string path = Path("cross.png");
        WriteCross(path, c.width, c.height, c.face, c.face);
        CubeTexture texture(path.c_str());
        // The reported size is that of the whole image, remainders included, not of a face.
        EXPECT_EQ(texture.GetWidth(), c.width);
        EXPECT_EQ(texture.GetHeight(), c.height);
        // Loading must leave no cube map bound.
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
        ExpectCrossFaces(texture, c.face);
    }
}

TEST_F(CubeTextureTest, NegativeZIsTheBottomCellUpsideDown)
{
    // An arrow pointing up in the bottom cell: a column with its tip at the cell's top,
    // slightly left of centre so that a mirror alone does not pass.
    const int size = 8;
    // A black 24 x 32 image: three 8-pixel cells across, four down.
    std::vector<Pixel> image(static_cast<size_t>(3 * size) * (4 * size), Pixel{0, 0, 0, 255});
    auto at = [&](int x, int y) -> Pixel& { return image[static_cast<size_t>(y) * 3 * size + x]; };
    // The shaft runs down local column 2 of the bottom cell, image rows 25 to 31; the red tip sits
    // at row 24, the cell's top.
    for (int y = 3 * size + 1; y < 4 * size; ++y)
        at(size + 2, y) = Pixel{255, 255, 255, 255};
    at(size + 2, 3 * size) = Pixel{255, 0, 0, 255};         // the tip
    at(2 * size - 1, 4 * size - 1) = Pixel{0, 0, 255, 255}; // the cell's bottom-right pixel
    std::string path = Path("arrow.png");
    ASSERT_NE(stbi_write_png(path.c_str(), 3 * size, 4 * size, 4, image.data(), 3 * size * 4), 0);

    CubeTexture texture(path.c_str());
    int w = 0, h = 0;
    std::vector<Pixel> face = ReadFace(texture, 5, &w, &h);
    ASSERT_EQ(w, size);
    auto faceAt = [&](int c, int r) { return face[static_cast<size_t>(r) * size + c]; };
    // Turning by 180 degrees moves local (2, 0) to (5, 7) and the shaft to column 5, rows 0 to 6;
    // a vertical flip alone would leave it in column 2, and a horizontal mirror alone would keep
    // the tip in row 0.
    EXPECT_EQ(faceAt(0, 0), (Pixel{0, 0, 255, 255})) << "first pixel is the cell's bottom-right one";
    EXPECT_EQ(faceAt(size - 1 - 2, size - 1), (Pixel{255, 0, 0, 255})) << "the tip points down, mirrored";
    for (int r = 0; r < size - 1; ++r)
        EXPECT_EQ(faceAt(size - 1 - 2, r), (Pixel{255, 255, 255, 255})) << "row " << r;
}

TEST_F(CubeTextureTest, NonSquareCellsStopAtTheFirstUpload)
{
    std::string path = Path("flat.png");
    // Cells of 10 x 8 make faces that are not square, which GL rejects for cube maps with
    // GL_INVALID_VALUE.
    WriteCross(path, 30, 32, 10, 8); // cells of 10 x 8
    std::string file;
    // The message text comes from gluErrorString for the error code, so the expected text is built
    // the same way.
    EXPECT_EQ(MessageOf([&] { CubeTexture texture(path.c_str()); }, &file),
              std::string("GL error has occurred: ") +
                  reinterpret_cast<const char*>(gluErrorString(GL_INVALID_VALUE)));
    EXPECT_EQ(file, "src/CubeTexture.cpp");
    // The half-made texture was deleted on the way out, which also unbinds it.
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
}

TEST_F(CubeTextureTest, ErrorPendingBeforeTheFirstUploadIsReported)
{
    std::string path = Path("cross.png");
    WriteCross(path, 12, 16, 4, 4);
    glEnable(0x7FFF); // not a capability: leaves GL_INVALID_ENUM pending
    // The pending error is reported as if the upload raised it; TearDown then also requires the
    // flag to be clear once the constructor has returned.
    EXPECT_EQ(MessageOf([&] { CubeTexture texture(path.c_str()); }),
              std::string("GL error has occurred: ") +
                  reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM)));
}

TEST_F(CubeTextureTest, UndecodableFileNamesThePath)
{
    Write("notes.jpg", "not a JPEG");
    // A missing file, and a file whose bytes are not a JPEG.
    for (const char* name : {"absent.jpg", "notes.jpg"})
    {
        SCOPED_TRACE(name);
        std::string path = Path(name);
        std::string file;
        EXPECT_EQ(MessageOf([&] { CubeTexture texture(path.c_str()); }, &file),
                  "Could not load texture \"" + path + "\"");
        EXPECT_EQ(file, "src/CubeTexture.cpp");
    }
}

TEST_F(CubeTextureTest, FiltersAreLinearAndNothingStaysBound)
{
    std::string path = Path("cross.png");
    WriteCross(path, 12, 16, 4, 4);
    // Heap-allocated so that the texture can be deleted while the test still holds its id.
    CubeTexture* texture = new CubeTexture(path.c_str());
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture->GetId());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    GLuint id = texture->GetId();
    delete texture;
    EXPECT_FALSE(glIsTexture(id));
}

// ---------------------------------------------------------------------------------------
// Render targets

namespace
{
    int renderbufferDeletions = 0;
    PFNGLDELETERENDERBUFFERSPROC realDeleteRenderbuffers = nullptr;

    // Counts calls, not names, then forwards to the driver's function; APIENTRY gives it the
    // calling convention that the table's pointer expects.
    void APIENTRY CountingDeleteRenderbuffers(GLsizei n, const GLuint* names)
    {
        ++renderbufferDeletions;
        realDeleteRenderbuffers(n, names);
    }

    // Reads a parameter of whatever framebuffer is bound, so the target must be bound first.
    GLint Attachment(GLenum attachment, GLenum parameter)
    {
        GLint value = 0;
        getAttachmentParameter(GL_FRAMEBUFFER, attachment, parameter, &value);
        return value;
    }
}

class RenderTargetTest : public GLResourcesTest
{
protected:
    // Draws the full-screen rectangle in opaque white through a shader program.
    void FillViewport()
    {
        // The shaders and program are rebuilt on every call and destroyed when it returns, after
        // Unuse has left no program current.
        Shader vertexShader(Write("fill.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
        Shader fragmentShader(
            Write("fill.frag", "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n").c_str(),
            GL_FRAGMENT_SHADER);
        Program program(&vertexShader, &fragmentShader);
        program.Use();
        DrawFullScreenQuad();
        Program::Unuse();
    }

    // Leaves the target bound for the draw that follows; clearing to transparent black lets
    // undrawn pixels be told from white ones.
    void ClearTarget(RenderTarget& target)
    {
        target.Bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(RenderTargetTest, BuildsAFramebufferAndLeavesNothingBound)
{
    for (bool withDepth : {false, true})
    {
        SCOPED_TRACE(withDepth ? "with depth" : "without depth");
        RenderTarget target(1280, 720, withDepth);
        // Construction must put every binding it touched back to 0.
        EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(GetInteger(GL_RENDERBUFFER_BINDING), 0);
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), 0);

        // Index 0 is the single colour texture, and its size matches the target's.
        Texture* colour = target.GetTexture(0);
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->GetWidth(), 1280);
        EXPECT_EQ(colour->GetHeight(), 720);
        EXPECT_EQ(target.GetWidth(), 1280);
        EXPECT_EQ(target.GetHeight(), 720);

        target.Bind();
        EXPECT_NE(GetInteger(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Draw buffer 0 must be the colour attachment, and that attachment must be the target's
        // own texture with 8-bit red and alpha.
        EXPECT_EQ(GetInteger(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  static_cast<GLint>(colour->GetId()));
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE), 8);
        EXPECT_EQ(Attachment(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE), 8);
        // The depth attachment is a 24-bit renderbuffer only when asked for; there is never a
        // stencil attachment.
        if (withDepth)
        {
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
                      GL_RENDERBUFFER);
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE), 24);
        }
        else
            EXPECT_EQ(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        EXPECT_EQ(Attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        RenderTarget::Unbind();
        EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), 0);
    }
}

TEST_F(RenderTargetTest, AskingForAMissingColourTextureThrows)
{
    RenderTarget target(16, 16, false);
    // Negative, just past the single colour texture, and far past it; each must throw a
    // Zemb::Exception carrying some message.
    for (int i : {-1, 1, 8})
        EXPECT_FALSE(MessageOf([&] { target.GetTexture(i); }).empty()) << i;
}

TEST_F(RenderTargetTest, DestructionReleasesExactlyWhatWasMade)
{
    // glDeleteRenderbuffers is a writable pointer in the entry-point table, so it is swapped for
    // the counter here and restored after the loop; only non-fatal expectations sit in between, so
    // the restore is reached.
    realDeleteRenderbuffers = glDeleteRenderbuffers;
    glDeleteRenderbuffers = CountingDeleteRenderbuffers;
    for (bool withDepth : {false, true})
    {
        SCOPED_TRACE(withDepth ? "with depth" : "without depth");
        renderbufferDeletions = 0;
        RenderTarget* target = new RenderTarget(64, 32, withDepth);
        GLuint texture = target->GetTexture(0)->GetId();
        target->Bind();
        // Names are captured while the target is bound; without depth, the depth attachment's name
        // reads 0.
        GLuint framebuffer = static_cast<GLuint>(GetInteger(GL_FRAMEBUFFER_BINDING));
        GLuint depth =
            static_cast<GLuint>(Attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
        RenderTarget::Unbind();

        delete target;
        EXPECT_FALSE(isFramebuffer(framebuffer));
        EXPECT_FALSE(glIsTexture(texture));
        // One deletion call with depth and none without, so a target without depth must not call
        // it at all.
        EXPECT_EQ(renderbufferDeletions, withDepth ? 1 : 0);
        if (withDepth)
        {
            EXPECT_FALSE(isRenderbuffer(depth));
        }
    }
    glDeleteRenderbuffers = realDeleteRenderbuffers;
}

TEST_F(RenderTargetTest, BindingKeepsTheViewport)
{
    RenderTarget target(1280, 720, true);
    // A viewport unlike the target's size; Bind must leave it as set.
    glViewport(0, 0, 1024, 768);
    target.Bind();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    RenderTarget::Unbind();
}

TEST_F(RenderTargetTest, FullScreenQuadCoversTheViewport)
{
    struct Case
    {
        int width, height; // of the target
        int viewportWidth, viewportHeight;
    };
    // A square case where viewport and target match, then a 1280 x 720 target under a 1024 x 768
    // viewport that is taller than the target.
    const Case cases[] = {{128, 128, 128, 128}, {1280, 720, 1024, 768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " target, " +
                     std::to_string(c.viewportWidth) + " x " + std::to_string(c.viewportHeight) +
                     " viewport");
        RenderTarget target(c.width, c.height, false);
        ClearTarget(target);
        // Set after the target is bound, so it applies while drawing into it.
        glViewport(0, 0, c.viewportWidth, c.viewportHeight);
        FillViewport();
        RenderTarget::Unbind();

        int w = 0, h = 0;
        std::vector<Pixel> pixels = ReadTexture(target.GetTexture(0)->GetId(), &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        // Texture row 0 is the framebuffer's bottom row, so the viewport is the lower-left block.
        int written = 0, wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                bool inside = x < c.viewportWidth && y < c.viewportHeight;
                const Pixel& p = pixels[static_cast<size_t>(y) * w + x];
                bool white = p == Pixel{255, 255, 255, 255};
                written += white ? 1 : 0;
                // A pixel is wrong when it is white outside the viewport, not white inside it, or
                // anything other than white or the cleared transparent black.
                if (white != inside || (!white && !(p == Pixel{0, 0, 0, 0})))
                    ++wrong;
            }
        // Only the part of the viewport inside the target can be written: 128 x 128 = 16,384
        // pixels in the first case, 1024 x 720 = 737,280 in the second.
        int expected = std::min(c.width, c.viewportWidth) * std::min(c.height, c.viewportHeight);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(wrong, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Teardown at process exit

TEST_F(GLResourcesTest, DestructorsTouchNoGLWithoutACurrentContext)
{
    // One of each resource type is made while the context is current.
    std::string cross = Path("cross.png");
    WriteCross(cross, 12, 16, 4, 4);
    Shader* vertexShader = new Shader(Write("a.vert", passThroughVertex).c_str(), GL_VERTEX_SHADER);
    Shader* fragmentShader =
        new Shader(Write("a.frag", "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n").c_str(),
                   GL_FRAGMENT_SHADER);
    Program* program = new Program(vertexShader, fragmentShader);
    Texture* texture = new Texture(8, 8);
    CubeTexture* cubeTexture = new CubeTexture(cross.c_str());
    RenderTarget* target = new RenderTarget(32, 32, true);
    GLuint programId = program->GetId(), textureId = texture->GetId();

    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    // Passing a null context releases the current one; SDL returns 0 on success.
    ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
    ASSERT_FALSE(GLContextIsCurrent());
    // As at exit, after the window is gone: any call through the table would crash here.
    Extensions::Reset();
    delete target;
    delete cubeTexture;
    delete texture;
    delete program;
    delete fragmentShader;
    delete vertexShader;
    // The context is made current again before Load, so the lookups run with it current.
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    Extensions::Load();

    // Nothing was deleted: the objects are the context's to drop when it goes.
    EXPECT_TRUE(isProgram(programId));
    EXPECT_TRUE(glIsTexture(textureId));
    // Their destructors left the program and texture alive, so they are deleted here and do not
    // stay in the shared context for later tests.
    glDeleteProgram(programId);
    glDeleteTextures(1, &textureId);
}
