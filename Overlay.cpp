// Overlay drawing: blended, textured full-viewport quads with the default modulate
// texture environment, so the opacity only scales the image's own alpha.
#include "Overlay.h"

#include <cstdlib>

#include "DemoTracks.h"
#include "GL.h"
#include "Sync.h"
#include "Texture.h"

void DrawOverlay(const Texture& texture, float opacity)
{
    glBindTexture(GL_TEXTURE_2D, texture.GetId());
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, opacity);
    // Texture row 0 is the image's first (top) row: it goes to the top of the frame.
    glTexCoord2i(0, 0);
    glVertex2i(-1, 1);
    glTexCoord2i(1, 0);
    glVertex2i(1, 1);
    glTexCoord2i(1, 1);
    glVertex2i(1, -1);
    glTexCoord2i(0, 1);
    glVertex2i(-1, -1);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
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
        if (opacities[i] > 0.0f)
            DrawOverlay(*overlays[i], opacities[i]);
}
