// VrelSucks: resources in field order at construction and release; each frame runs the
// scene pass, the copy, the overlays, PerkProc, bloom and the letterboxed present.
#include "VrelSucks.h"

#include <limits>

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

float VrelSucks::previewScale = 1.0f;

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
        blitFragmentShader = new Shader("Data/Blit.frag", GL_FRAGMENT_SHADER, "#define SCENE_COPY\n");
        blitProgram = new Program(blitVertexShader, blitFragmentShader);
        sceneTarget = new RenderTarget(960, 540, false);
        finalTarget = new RenderTarget(1280, 720, false);
        skybox = new CubeTexture("Data/skyboxlol.jpg");
        for (int i = 0; i < overlayCount; ++i)
            overlays[i] = new Texture(Zemb::String("Data/") + DemoTracks::overlays[i].file);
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

VrelSucks::FrameValues VrelSucks::ReadTracks(double seconds)
{
    // The tracks in the order a frame has always asked for them: yaw, pitch, roll, the offset
    // from z to x, distance, the scene, the overlays' fades (with the flicker's random draw),
    // then the post-processing.
    FrameValues values;
    values.eye.yaw = Sync::GetValue(DemoTracks::eyeYaw);
    values.eye.pitch = Sync::GetValue(DemoTracks::eyePitch);
    values.eye.roll = Sync::GetValue(DemoTracks::eyeRoll);
    values.eye.offsetZ = Sync::GetValue(DemoTracks::eyeOffsetZ);
    values.eye.offsetY = Sync::GetValue(DemoTracks::eyeOffsetY);
    values.eye.offsetX = Sync::GetValue(DemoTracks::eyeOffsetX);
    values.eye.distance = Sync::GetValue(DemoTracks::eyeDistance);
    values.time = static_cast<float>(seconds);
    values.rotationTime = Sync::GetValue(DemoTracks::rotationTime);
    values.skyboxMix = Sync::GetValue(DemoTracks::skyboxMix);
    values.color = Sync::GetValue(DemoTracks::color);
    values.aoFactor = Sync::GetValue(DemoTracks::aoFactor);
    values.cutouts = Sync::GetValue(DemoTracks::cutouts);
    values.slashes = Sync::GetValue(DemoTracks::slashes);
    values.planeDistance = Sync::GetValue(DemoTracks::planeDistance);
    values.rotationMix = Sync::GetValue(DemoTracks::rotationMix);
    ReadOverlayOpacities(values.overlayOpacities);
    values.perkProcMix = Sync::GetValue(DemoTracks::perkProcMix);
    values.postTime = static_cast<float>(Sync::GetTime());
    values.distortion = Sync::GetValue(DemoTracks::distortion);
    values.distortion2 = Sync::GetValue(DemoTracks::distortion2);
    values.flash = Sync::GetValue(DemoTracks::flash);
    values.invert = Sync::GetValue(DemoTracks::invert);
    values.bloomDry = Sync::GetValue(DemoTracks::bloomDry);
    values.bloomWet = Sync::GetValue(DemoTracks::bloomWet);
    return values;
}

void VrelSucks::Render(double seconds)
{
    FrameValues values = ReadTracks(seconds);
    DrawScene(values, programs[WorldOf(values.aoFactor)]);
    DrawAfterScene(values);
    PassMarker::Mark(nullptr);
}

void VrelSucks::WarmUp()
{
    // GL drivers compile a program for real at its first draw, which for the scene takes
    // seconds. Every pass of a frame runs once here, each world's program among them, so that
    // happens before the music starts. Each target drawn is drawn over whole by the first frame.
    FrameValues neutral = {};
    neutral.bloomDry = 1.0f;
    // The first image above 0 but too faint to show: the overlays' blending path runs.
    neutral.overlayOpacities[0] = std::numeric_limits<float>::min();
    for (Program* program : programs)
        DrawScene(neutral, program);
    DrawAfterScene(neutral);
    PassMarker::Mark(nullptr);
    // The current colour back to the context's initial one, as the first frame would find it.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Waits for the driver's compiles and the draws themselves.
    glFinish();
}

void VrelSucks::DrawScene(const FrameValues& values, Program* program)
{
    Matrix4 viewRotation;
    Matrix4 view;
    CameraMatrices(values.eye, viewRotation, view);

    // Scene: a 1280 x 720 raster of which the 960 x 540 target keeps the lower-left part.
    PassMarker::Mark("scene");
    sceneTarget->Bind();
    glViewport(0, 0, static_cast<GLsizei>(1280 * previewScale), static_cast<GLsizei>(720 * previewScale));
    program->Use();
    glBindTexture(GL_TEXTURE_CUBE_MAP, skybox->GetId());
    program->SetUniform("Time", values.time);
    program->SetUniform("RotationTime", values.rotationTime);
    program->SetUniform("View", view.Data());
    program->SetUniform("ViewRotation", viewRotation.Data());
    program->SetUniform("SkyboxTex", 0);
    program->SetUniform("SkyboxMix", values.skyboxMix);
    program->SetUniform("Color", values.color);
    program->SetUniform("AoFactor", values.aoFactor);
    program->SetUniform("Cutouts", values.cutouts);
    program->SetUniform("Slashes", values.slashes);
    program->SetUniform("PlaneDistance", values.planeDistance);
    program->SetUniform("RotationMix", values.rotationMix);
    // The butterfly flies in the scene (the sea's world), not over it as an image.
    program->SetUniform("ButterflyFade", values.overlayOpacities[butterflyOverlay]);
    DrawFullScreenQuad();
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    Program::Unuse();
}

void VrelSucks::DrawAfterScene(const FrameValues& values)
{
    PassMarker::Mark("copy");
    if (previewScale < 1.0f)
        StretchPreview();
    else
        CopyScene(sceneTarget);

    PassMarker::Mark("overlays");
    DrawOverlays(overlays, values.overlayOpacities);

    PassMarker::Mark("PerkProc");
    Bloom* bloom = Bloom::Instance();
    bloom->sceneTarget->Bind();
    glViewport(0, 0, 1280, 720);
    PerkProc::Draw(values.postTime, values.distortion, values.distortion2, values.flash, values.perkProcMix,
                   values.invert);
    PassMarker::Mark("bloom reduce");
    Bloom::Blur();
    PassMarker::Mark("bloom mix");
    finalTarget->Bind();
    glViewport(0, 0, 1280, 720);
    Bloom::Mix(values.bloomWet, values.bloomDry);

    PassMarker::Mark("present");
    Present();
}

void VrelSucks::SetPreviewScale(float scale)
{
    previewScale = scale < 0.25f ? 0.25f : (scale > 1.0f ? 1.0f : scale);
}

void VrelSucks::StretchPreview()
{
    // A preview is soft already: a plain bilinear stretch straight into PerkProc's frame, without
    // the copy's edge smoothing, which at this size would cost as much as the smaller scene saved.
    PerkProc::Instance()->target->Bind();
    glViewport(0, 0, 1280, 720);
    // The part of the scene target the smaller raster kept: as much of it as the whole target holds
    // of the full raster.
    float kept = previewScale;
    glBindTexture(GL_TEXTURE_2D, sceneTarget->GetTexture(0)->GetId());
    glEnable(GL_TEXTURE_2D);
    // Alpha 0, as the copy leaves it: PerkProc reads alpha as the images' coverage.
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(kept, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(kept, kept);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, kept);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void VrelSucks::CopyScene(RenderTarget* source)
{
    // Stretches the kept region over PerkProc's full frame.
    PerkProc::Instance()->target->Bind();
    glViewport(0, 0, 1280, 720);
    blitProgram->Use();
    glBindTexture(GL_TEXTURE_2D, source->GetTexture(0)->GetId());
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
