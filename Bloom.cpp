// Bloom: eight render targets and three programs made at start-up; per frame three
// reductions, six blur passes at 128 x 128 and one mix.
#include "Bloom.h"

#include "GL.h"
#include "PassMarker.h"
#include "Program.h"
#include "RenderTarget.h"
#include "Shader.h"
#include "Texture.h"

namespace
{
    // The small targets clamp so the blur does not wrap the picture's edges around.
    void ClampToEdges(RenderTarget* target)
    {
        // Binds the target's first texture only long enough to set its wrap modes, then unbinds it
        // so no later draw samples it by accident.
        glBindTexture(GL_TEXTURE_2D, target->GetTexture(0)->GetId());
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<float>(GL_CLAMP));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<float>(GL_CLAMP));
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Samples source's first texture on whichever unit is active and covers the bound target's
    // viewport; the texture stays bound afterwards.
    void DrawFrom(RenderTarget* source)
    {
        glBindTexture(GL_TEXTURE_2D, source->GetTexture(0)->GetId());
        DrawFullScreenQuad();
    }
}

Bloom* Bloom::Instance()
{
    // Built on the first call; if the constructor throws, the exception reaches the caller and the
    // next call tries again.
    static Bloom instance;
    return &instance;
}

Bloom::Bloom()
    : sceneTarget(nullptr), downsampleTargets{}, blurTargets{}, vertexShaders{}, fragmentShaders{},
      blitProgram(nullptr), blurProgram(nullptr), mixProgram(nullptr)
{
    try
    {
        sceneTarget = new RenderTarget(1280, 720, true);
        // Each reduction halves the last: the 1280 x 720 scene goes to 512, then 256, then 128,
        // square at every step.
        const int reductions[3] = {512, 256, 128};
        for (int i = 0; i < 3; ++i)
        {
            downsampleTargets[i] = new RenderTarget(reductions[i], reductions[i], false);
            ClampToEdges(downsampleTargets[i]);
        }
        for (RenderTarget*& target : blurTargets)
        {
            target = new RenderTarget(128, 128, false);
            ClampToEdges(target);
        }
        const char* fragmentFiles[3] = {"Data/Blit.frag", "Data/Blur.frag", "Data/Mix.frag"};
        // Pointers to the three program fields in the order of fragmentFiles, so one loop fills
        // blit, blur and mix.
        Program** programs[3] = {&blitProgram, &blurProgram, &mixProgram};
        for (int i = 0; i < 3; ++i)
        {
            // Each program gets its own vertex shader object from the same file, so Release can
            // delete shaders and programs index by index.
            vertexShaders[i] = new Shader("Data/Blit.vert", GL_VERTEX_SHADER);
            fragmentShaders[i] = new Shader(fragmentFiles[i], GL_FRAGMENT_SHADER);
            *programs[i] = new Program(vertexShaders[i], fragmentShaders[i]);
        }
    }
    catch (...)
    {
        // Every pointer starts null, so Release deletes only what was made before the throw; the
        // rethrow leaves the object unmade.
        Release();
        throw;
    }
}

Bloom::~Bloom() { Release(); }

void Bloom::Release()
{
    delete sceneTarget;
    sceneTarget = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        delete downsampleTargets[i];
        downsampleTargets[i] = nullptr;
        if (i < 2)
        {
            delete blurTargets[i];
            blurTargets[i] = nullptr;
        }
    }
    Program** programs[3] = {&blitProgram, &blurProgram, &mixProgram};
    for (int i = 0; i < 3; ++i)
    {
        delete vertexShaders[i];
        delete fragmentShaders[i];
        delete *programs[i];
        vertexShaders[i] = nullptr;
        fragmentShaders[i] = nullptr;
        *programs[i] = nullptr;
    }
}

void Bloom::Blur()
{
    Bloom* self = Instance();
    // Saves the caller's viewport, which every pass below changes, for the pop at the end.
    glPushAttrib(GL_VIEWPORT_BIT);
    glDisable(GL_DEPTH_TEST);

    const int sizes[3] = {512, 256, 128};
    RenderTarget* source = self->sceneTarget;
    self->blitProgram->Use();
    self->blitProgram->SetUniform("Tex", 0);
    // Pass i reads the previous pass's result: scene into 512, that into 256, that into 128; Width
    // and Height get the size being drawn.
    for (int i = 0; i < 3; ++i)
    {
        glViewport(0, 0, sizes[i], sizes[i]);
        self->blitProgram->SetUniform("Width", static_cast<float>(sizes[i]));
        self->blitProgram->SetUniform("Height", static_cast<float>(sizes[i]));
        self->downsampleTargets[i]->Bind();
        // Unit 0 stays active for the later reductions and the blur, matching Tex = 0.
        if (i == 0)
            glActiveTexture(GL_TEXTURE0);
        DrawFrom(source);
        source = self->downsampleTargets[i];
    }

    PassMarker::Mark("bloom blur");
    self->blurProgram->Use();
    self->blurProgram->SetUniform("Tex", 0);
    self->blurProgram->SetUniform("Delta", 1.0f);
    self->blurTargets[1]->Bind();
    DrawFrom(self->downsampleTargets[2]);
    // Ping-pong between the two blur targets: pass 0 writes 0 from 1 with Delta 1, pass 1 writes 1
    // from 0 with Delta 0.25, and so on; pass 4 writes blurTargets[0], the result Mix reads.
    for (int pass = 0; pass < 5; ++pass)
    {
        self->blurProgram->SetUniform("Delta", pass == 0 ? 1.0f : 0.25f);
        // The source of the previous pass is the target of this one: unbind it first.
        glBindTexture(GL_TEXTURE_2D, 0);
        self->blurTargets[pass % 2]->Bind();
        DrawFrom(self->blurTargets[1 - pass % 2]);
    }

    RenderTarget::Unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    Program::Unuse();
    glPopAttrib();
}

void Bloom::Mix(float intensity, float bgIntensity)
{
    Bloom* self = Instance();
    // The blur result goes on unit 1 and the scene on unit 0, ending with unit 0 active; the quad
    // fills whatever target and viewport the caller bound.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, self->blurTargets[0]->GetTexture(0)->GetId());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, self->sceneTarget->GetTexture(0)->GetId());
    self->mixProgram->Use();
    self->mixProgram->SetUniform("Tex", 0);
    self->mixProgram->SetUniform("BlurTex", 1);
    self->mixProgram->SetUniform("Intensity", intensity);
    self->mixProgram->SetUniform("BgIntensity", bgIntensity);
    DrawFullScreenQuad();
    Program::Unuse();
}
