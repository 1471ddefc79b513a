// VrelSucks: resources in field order at construction and release; each frame runs the
// scene pass, the copy, the overlays, PerkProc, bloom and the letterboxed present.
#include "VrelSucks.h"

#include "Bloom.h"
#include "CubeTexture.h"
#include "DemoTracks.h"
#include "GL.h"
#include "Matrix4.h"
#include "PassMarker.h"
#include "PerkProc.h"
#include "Program.h"
#include "RenderTarget.h"
#include "Shader.h"
#include "Sync.h"
#include "Texture.h"

VrelSucks* VrelSucks::Instance()
{
    static VrelSucks instance;
    return &instance;
}

VrelSucks::VrelSucks()
    : vertexShaders{}, fragmentShaders{}, programs{}, blitVertexShader(nullptr),
      blitFragmentShader(nullptr), blitProgram(nullptr), sceneTarget(nullptr), finalTarget(nullptr),
      skybox(nullptr), overlays{}
{
    try
    {
        for (int world = 0; world < worldCount; ++world)
        {
            Zemb::String defines = Zemb::String("#define WORLD ") + world + "\n";
            vertexShaders[world] = new Shader("Data/VrelSucks.vert", GL_VERTEX_SHADER, defines);
            fragmentShaders[world] = new Shader("Data/VrelSucks.frag", GL_FRAGMENT_SHADER, defines);
            programs[world] = new Program(vertexShaders[world], fragmentShaders[world]);
        }
        blitVertexShader = new Shader("Data/Blit.vert", GL_VERTEX_SHADER);
        blitFragmentShader = new Shader("Data/Blit.frag", GL_FRAGMENT_SHADER);
        blitProgram = new Program(blitVertexShader, blitFragmentShader);
        sceneTarget = new RenderTarget(960, 540, false);
        finalTarget = new RenderTarget(1280, 720, false);
        skybox = new CubeTexture("Data/skyboxlol.jpg");
        for (int i = 0; i < overlayCount; ++i)
            overlays[i] = new Texture(overlayFiles[i]);
    }
    catch (...)
    {
        Release();
        throw;
    }
}

VrelSucks::~VrelSucks() { Release(); }

void VrelSucks::Release()
{
    // Field order, first field first: each program goes after the shaders it was linked from.
    for (int world = 0; world < worldCount; ++world)
    {
        delete vertexShaders[world];
        delete fragmentShaders[world];
        delete programs[world];
        vertexShaders[world] = fragmentShaders[world] = nullptr;
        programs[world] = nullptr;
    }
    delete blitVertexShader;
    delete blitFragmentShader;
    delete blitProgram;
    delete sceneTarget;
    delete finalTarget;
    delete skybox;
    for (Texture*& overlay : overlays)
    {
        delete overlay;
        overlay = nullptr;
    }
    blitVertexShader = blitFragmentShader = nullptr;
    blitProgram = nullptr;
    sceneTarget = finalTarget = nullptr;
    skybox = nullptr;
}

void VrelSucks::CameraMatrices(const Eye& eye, Matrix4& viewRotation, Matrix4& view)
{
    viewRotation.SetIdentity();
    viewRotation = viewRotation.Rotate(eye.yaw, Vector3{0.0f, 1.0f, 0.0f});
    viewRotation = viewRotation.Rotate(eye.pitch, Vector3{1.0f, 0.0f, 0.0f});
    viewRotation = viewRotation.Rotate(eye.roll, Vector3{0.0f, 0.0f, 1.0f});
    Matrix4 translation;
    translation.SetIdentity();
    translation.Translate(eye.offsetX, eye.offsetY, eye.offsetZ);
    translation.Translate(0.0f, 0.0f, -eye.distance);
    view = viewRotation * translation;
}

int VrelSucks::WorldOf(float aoFactor)
{
    return aoFactor < 1.5f ? 0 : (aoFactor < 3.5f ? 1 : (aoFactor < 5.5f ? 2 : 3));
}

void VrelSucks::Render(double seconds)
{
    // Tracks are read in this order: yaw, pitch, roll, then the offset from z to x, then distance.
    Eye eye;
    eye.yaw = Sync::GetValue(DemoTracks::eyeYaw);
    eye.pitch = Sync::GetValue(DemoTracks::eyePitch);
    eye.roll = Sync::GetValue(DemoTracks::eyeRoll);
    eye.offsetZ = Sync::GetValue(DemoTracks::eyeOffsetZ);
    eye.offsetY = Sync::GetValue(DemoTracks::eyeOffsetY);
    eye.offsetX = Sync::GetValue(DemoTracks::eyeOffsetX);
    eye.distance = Sync::GetValue(DemoTracks::eyeDistance);
    Matrix4 viewRotation;
    Matrix4 view;
    CameraMatrices(eye, viewRotation, view);

    // Scene: a 1280 x 720 raster of which the 960 x 540 target keeps the lower-left part.
    PassMarker::Mark("scene");
    sceneTarget->Bind();
    glViewport(0, 0, 1280, 720);
    // The tracks are read in their usual order; "Ao Factor" also picks the world's program.
    float rotationTime = Sync::GetValue(DemoTracks::rotationTime);
    float skyboxMix = Sync::GetValue(DemoTracks::skyboxMix);
    float color = Sync::GetValue(DemoTracks::color);
    float aoFactor = Sync::GetValue(DemoTracks::aoFactor);
    Program* program = programs[WorldOf(aoFactor)];
    program->Use();
    glBindTexture(GL_TEXTURE_CUBE_MAP, skybox->GetId());
    program->SetUniform("Time", static_cast<float>(seconds));
    program->SetUniform("RotationTime", rotationTime);
    program->SetUniform("View", view.Data());
    program->SetUniform("ViewRotation", viewRotation.Data());
    program->SetUniform("SkyboxTex", 0);
    program->SetUniform("SkyboxMix", skyboxMix);
    program->SetUniform("Color", color);
    program->SetUniform("AoFactor", aoFactor);
    program->SetUniform("Cutouts", Sync::GetValue(DemoTracks::cutouts));
    program->SetUniform("Slashes", Sync::GetValue(DemoTracks::slashes));
    program->SetUniform("PlaneDistance", Sync::GetValue(DemoTracks::planeDistance));
    program->SetUniform("RotationMix", Sync::GetValue(DemoTracks::rotationMix));
    // The butterfly flies in the scene (the sea's world), not over it as an image.
    program->SetUniform("ButterflyFade", Sync::GetValue(DemoTracks::butterflyFade));
    DrawFullScreenQuad();
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    Program::Unuse();

    PassMarker::Mark("copy");
    CopyScene();

    PassMarker::Mark("overlays");
    DrawOverlays(overlays);

    PassMarker::Mark("PerkProc");
    Bloom* bloom = Bloom::Instance();
    bloom->sceneTarget->Bind();
    glViewport(0, 0, 1280, 720);
    PerkProc::Apply(Sync::GetValue(DemoTracks::perkProcMix));
    PassMarker::Mark("bloom reduce");
    Bloom::Blur();
    PassMarker::Mark("bloom mix");
    finalTarget->Bind();
    glViewport(0, 0, 1280, 720);
    float dry = Sync::GetValue(DemoTracks::bloomDry);
    float wet = Sync::GetValue(DemoTracks::bloomWet);
    Bloom::Mix(wet, dry);

    PassMarker::Mark("present");
    Present();
    PassMarker::Mark(nullptr);
}

void VrelSucks::CopyScene()
{
    // Stretches the kept region over PerkProc's full frame.
    PerkProc::Instance()->target->Bind();
    glViewport(0, 0, 1280, 720);
    blitProgram->Use();
    glBindTexture(GL_TEXTURE_2D, sceneTarget->GetTexture(0)->GetId());
    blitProgram->SetUniform("Tex", 0);
    blitProgram->SetUniform("Width", 1280.0f);
    blitProgram->SetUniform("Height", 720.0f);
    DrawFullScreenQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    Program::Unuse();
}

void VrelSucks::Present()
{
    // The 16:9 frame on the middle 1024 x 576 of the 4:3 window.
    RenderTarget::Unbind();
    glViewport(0, 0, 1024, 768);
    glBindTexture(GL_TEXTURE_2D, finalTarget->GetTexture(0)->GetId());
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2f(-1.0f, -0.75f);
    glTexCoord2i(1, 0);
    glVertex2f(1.0f, -0.75f);
    glTexCoord2i(1, 1);
    glVertex2f(1.0f, 0.75f);
    glTexCoord2i(0, 1);
    glVertex2f(-1.0f, 0.75f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void VrelSucks::WarmUp()
{
    // GL drivers compile a program for real at its first draw, which for the scene takes
    // seconds. Every pass of a frame runs once here, with neutral values, so that happens
    // before the music starts. Each target drawn is drawn over whole by the first frame.
    sceneTarget->Bind();
    glViewport(0, 0, 1280, 720);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skybox->GetId());
    for (Program* program : programs)
    {
        program->Use();
        program->SetUniform("SkyboxTex", 0);
        DrawFullScreenQuad();
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    Program::Unuse();

    CopyScene();
    // An overlay at no opacity: the blending path, without the flicker's random draw. The
    // current colour goes back to the context's initial one, as a frame would find it.
    DrawOverlay(*overlays[0], 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    Bloom* bloom = Bloom::Instance();
    bloom->sceneTarget->Bind();
    glViewport(0, 0, 1280, 720);
    PerkProc::Draw(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    Bloom::Blur();
    finalTarget->Bind();
    glViewport(0, 0, 1280, 720);
    Bloom::Mix(0.0f, 1.0f);
    Present();
    // Waits for the driver's compiles and the draws themselves.
    glFinish();
}
