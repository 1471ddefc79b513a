// Overlay drawing: blended, textured quads (the whole viewport, or a trapezoid of ground in
// perspective) with the default modulate texture environment, so the opacity only scales the
// image's own alpha.
#include "Overlay.h"

#include <cstdlib>

#include "DemoTracks.h"
#include "GL.h"
#include "Sync.h"
#include "Texture.h"

namespace
{
    // Every overlay is one blended, textured quad, its alpha scaled by opacity: the state it is
    // drawn in, the quad begun; and back to the state a frame expects.
    void BeginOverlay(const Texture& texture, float opacity)
    {
        glBindTexture(GL_TEXTURE_2D, texture.GetId());
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glBegin(GL_QUADS);
        glColor4f(1.0f, 1.0f, 1.0f, opacity);
    }

    void EndOverlay()
    {
        glEnd();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The sentence's words (not ... tolv) and the LAME stamp lie on the ground of the world they
    // appear in, seen in perspective, instead of standing over the middle of the frame.
    const int firstWord = 3;
    const int lastWord = 9;

    // Where an image's artwork lies in it (texture coordinates, row 0 at the top) and the
    // trapezoid of ground it is laid on (clip space: the near and far edges' heights, half-widths
    // and the middle).
    struct GroundPlacement
    {
        float left, top, right, bottom;
        float nearY, farY, nearHalfWidth, farHalfWidth, middleX;
    };

    // The words on the floor ahead, between the hall's columns, below its vanishing point.
    const GroundPlacement wordPlacement = {0.15f, 0.35f, 0.85f, 0.68f, -0.93f, -0.36f, 0.98f, 0.5f, 0.0f};
    // The stamp pressed into the salt, to the right, in front of the gate.
    const GroundPlacement stampPlacement = {0.64f, 0.64f, 0.93f, 0.94f, -0.9f, -0.5f, 0.34f, 0.24f, 0.56f};

    void Vertex(float s, float t, float q, float x, float y)
    {
        // s and t times q: the texture lies on the ground in perspective, its far rows closer
        // together, not stretched evenly down the trapezoid.
        glTexCoord4f(s * q, t * q, 0.0f, q);
        glVertex2f(x, y);
    }

    void DrawOverlayOnGround(const Texture& texture, float opacity, const GroundPlacement& at)
    {
        BeginOverlay(texture, opacity);
        // The width of each edge on screen is inversely its distance: it serves as q.
        float nearQ = at.nearHalfWidth;
        float farQ = at.farHalfWidth;
        Vertex(at.left, at.top, farQ, at.middleX - at.farHalfWidth, at.farY);
        Vertex(at.right, at.top, farQ, at.middleX + at.farHalfWidth, at.farY);
        Vertex(at.right, at.bottom, nearQ, at.middleX + at.nearHalfWidth, at.nearY);
        Vertex(at.left, at.bottom, nearQ, at.middleX - at.nearHalfWidth, at.nearY);
        EndOverlay();
    }
}

void DrawOverlay(const Texture& texture, float opacity)
{
    BeginOverlay(texture, opacity);
    // Texture row 0 is the image's first (top) row: it goes to the top of the frame.
    glTexCoord2i(0, 0);
    glVertex2i(-1, 1);
    glTexCoord2i(1, 0);
    glVertex2i(1, 1);
    glTexCoord2i(1, 1);
    glVertex2i(1, -1);
    glTexCoord2i(0, 1);
    glVertex2i(-1, -1);
    EndOverlay();
}

float OverlayFlicker(int randomValue)
{
    // 0.39999998 is 1 - 0.6 in single precision; the factor never reaches 1.
    return static_cast<float>(randomValue % 2500) / 2500.0f * 0.39999998f + 0.6f;
}

void ReadOverlayOpacities(float opacities[overlayCount])
{
    for (int i = 0; i < overlayCount - 1; ++i)
        opacities[i] = Sync::GetValue(DemoTracks::overlays[i].fade);
    // Drawn every frame, whatever the fades, so the sequence does not depend on the tracks.
    float flicker = OverlayFlicker(std::rand());
    // The last image shows only while the end logo, the one before it, is up.
    const int endLogo = overlayCount - 2;
    opacities[overlayCount - 1] =
        Sync::GetValue(DemoTracks::overlays[overlayCount - 1].fade) * opacities[endLogo] * flicker;
}

void DrawOverlays(Texture* const overlays[overlayCount], const float opacities[overlayCount])
{
    for (int i = 0; i < overlayCount; ++i)
    {
        if (opacities[i] <= 0.0f || i == butterflyOverlay)
            continue;
        if (i >= firstWord && i <= lastWord)
            DrawOverlayOnGround(*overlays[i], opacities[i], wordPlacement);
        else if (i == overlayCount - 1)
            DrawOverlayOnGround(*overlays[i], opacities[i], stampPlacement);
        else
            DrawOverlay(*overlays[i], opacities[i]);
    }
}
