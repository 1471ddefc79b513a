// VrelSucks: the production's one scene effect. Owns the scene's program for each of its worlds
// (with their shaders), the copy's program, two render targets, the sky cube map and the 17
// overlay images, all made at its first use; a missing or bad asset throws from that
// construction. Render draws one frame.
#pragma once

#include "Effect.h"
#include "Overlay.h"

class CubeTexture;
class Matrix4;
class Program;
class RenderTarget;
class Shader;
class Texture;

class VrelSucks : public Effect
{
public:
    static VrelSucks* Instance();

    void Render(double seconds) override;
    // Runs every pass once with neutral values, reading no track and drawing no random value,
    // so that the driver's first-draw work is done before the music starts.
    void WarmUp();

    // For a tool's preview: the scene's raster drawn at scale (0.25 to 1) of its width and height
    // and stretched back before the copy, so that a software renderer draws it sooner. The
    // demo never calls it; at 1, the default, the frame is drawn as always.
    static void SetPreviewScale(float scale);

    // The finished 1280 x 720 frame, before it is shown letterboxed on the window.
    RenderTarget* GetFinalTarget() const { return finalTarget; }

    struct Eye
    {
        float yaw, pitch, roll; // degrees
        float offsetX, offsetY, offsetZ;
        float distance; // along -z
    };

    // viewRotation = Ry(yaw) Rx(pitch) Rz(roll); view = viewRotation T(offset) T(0, 0, -distance).
    static void CameraMatrices(const Eye& eye, Matrix4& viewRotation, Matrix4& view);

    // The scene has worlds, picked by the range of the "Ao Factor" track's value: 0 the stage
    // (below 1.5), 1 the salt flat (to 3.5), 2 the hall (to 5.5), 3 the sea. Each world is a
    // program of its own, so that a software rasteriser, which runs both sides of a branch,
    // draws only the one on screen.
    static constexpr int worldCount = 4;
    static int WorldOf(float aoFactor);

    ~VrelSucks();

private:
    // What one frame draws with: read from the tracks by Render, neutral for the warm-up.
    struct FrameValues
    {
        Eye eye;
        float time; // the scene's clock, in seconds
        float rotationTime, skyboxMix, color, aoFactor, cutouts, slashes, planeDistance, rotationMix;
        float overlayOpacities[overlayCount];
        float postTime; // PerkProc's clock: the demo clock's own reading
        float perkProcMix, distortion, distortion2, flash, invert;
        float bloomDry, bloomWet;
    };

    VrelSucks();
    VrelSucks(const VrelSucks&) = delete;
    VrelSucks& operator=(const VrelSucks&) = delete;
    void Release();
    static FrameValues ReadTracks(double seconds);
    // The frame's passes: the scene with one world's program, then the rest of the chain.
    void DrawScene(const FrameValues& values, Program* program);
    void DrawAfterScene(const FrameValues& values);
    // Stretches the scene's raster, drawn at previewScale, over PerkProc's whole frame.
    void StretchPreview();
    void CopyScene(RenderTarget* source);
    void Present();

    Shader* vertexShaders[worldCount];
    Shader* fragmentShaders[worldCount];
    Program* programs[worldCount];
    Shader* blitVertexShader;
    Shader* blitFragmentShader;
    Program* blitProgram;
    RenderTarget* sceneTarget;
    RenderTarget* finalTarget;
    CubeTexture* skybox;
    Texture* overlays[overlayCount];
    static float previewScale;
};
