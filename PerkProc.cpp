// PerkProc: construction loads "Data/PerkProc.vert" and "Data/PerkProc.frag"; every
// frame sets seven uniforms and draws one full-screen rectangle.
#include "PerkProc.h"

#include "DemoTracks.h"
#include "GL.h"
#include "Program.h"
#include "RenderTarget.h"
#include "Shader.h"
#include "Sync.h"
#include "Texture.h"

PerkProc* PerkProc::Instance()
{
    // A construction that throws leaves the object unmade; the next call tries again.
    static PerkProc instance;
    return &instance;
}

// Pointers start null so that the catch's Release deletes only what was built before a throw.
PerkProc::PerkProc() : target(nullptr), vertexShader(nullptr), fragmentShader(nullptr), program(nullptr)
{
    try
    {
        target = new RenderTarget(1280, 720, true);
        vertexShader = new Shader("Data/PerkProc.vert", GL_VERTEX_SHADER);
        fragmentShader = new Shader("Data/PerkProc.frag", GL_FRAGMENT_SHADER);
        program = new Program(vertexShader, fragmentShader);
    }
    catch (...)
    {
        // Rethrows after cleanup, so Instance's static stays unmade and the next call retries the
        // whole load.
        Release();
        throw;
    }
}

PerkProc::~PerkProc() { Release(); }

// Deleting a null pointer does nothing, so a partly built object is released without special
// cases; nulling each pointer afterwards means a second call deletes nothing again.
void PerkProc::Release()
{
    delete target;
    delete vertexShader;
    delete fragmentShader;
    delete program;
    target = nullptr;
    vertexShader = nullptr;
    fragmentShader = nullptr;
    program = nullptr;
}

void PerkProc::Apply(float mix)
{
    // Reads the clock and the four post-processing tracks in this order, then hands them with the
    // caller's mix to Draw.
    float time = static_cast<float>(Sync::GetTime());
    float distortion = Sync::GetValue(DemoTracks::distortion);
    float distortion2 = Sync::GetValue(DemoTracks::distortion2);
    float flash = Sync::GetValue(DemoTracks::flash);
    float invert = Sync::GetValue(DemoTracks::invert);
    Draw(time, distortion, distortion2, flash, mix, invert);
}

void PerkProc::Draw(float time, float distortion, float distortion2, float flash, float mix, float invert)
{
    // Draw is static and reaches the object through Instance, which builds it on the first call.
    PerkProc* self = Instance();
    self->program->Use();
    glActiveTexture(GL_TEXTURE0);
    // target sits on unit 0, which the Tex uniform names.
    glBindTexture(GL_TEXTURE_2D, self->target->GetTexture(0)->GetId());
    self->program->SetUniform("Tex", 0);
    self->program->SetUniform("Time", time);
    self->program->SetUniform("Distortion", distortion);
    self->program->SetUniform("Distortion2", distortion2);
    self->program->SetUniform("Flash", flash);
    self->program->SetUniform("Mix", mix);
    self->program->SetUniform("Invert", invert);
    DrawFullScreenQuad();
    // Unbinds the texture and the program so the next fixed-function draw uses neither.
    glBindTexture(GL_TEXTURE_2D, 0);
    Program::Unuse();
}
