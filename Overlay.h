// The title and credit images: each faded over the frame by its own track, the last
// one flickering while the end logo is up. The sentence's words and the LAME stamp lie on
// the ground in perspective; the butterfly's track drives the scene's own butterfly and its
// image is not laid over the frame. Fixed-function drawing into whatever framebuffer and
// viewport are bound; detects no errors. The images, their order and their fades are
// DemoTracks::overlays.
#pragma once

#include "DemoTracks.h"

class Texture;

using DemoTracks::overlayCount;

// Draws texture over the whole viewport, its alpha scaled by opacity.
void DrawOverlay(const Texture& texture, float opacity);

// The butterfly's image: the scene draws the butterfly, by this image's fade.
inline constexpr int butterflyOverlay = 14;
static_assert(DemoTracks::overlays[butterflyOverlay].fade == DemoTracks::butterflyFade, "the butterfly's place");

// One frame's opacity of each image: its fade, the last one's scaled by the end logo's fade
// and the flicker. Reads the fade tracks in drawing order and draws one rand() value.
void ReadOverlayOpacities(float opacities[overlayCount]);

// One frame's overlays: every image whose opacity is above 0, in order, the butterfly's aside.
void DrawOverlays(Texture* const overlays[overlayCount], const float opacities[overlayCount]);

// The last image's per-frame factor, 0.6 up to (not including) 1, from one rand() value.
float OverlayFlicker(int randomValue);
