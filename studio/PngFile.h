// PNG files of pictures the studio shows: the whole window, or the demo's finished frame
// exactly as the capture tool writes it (same pixels, same encoder, same bytes). Written
// beside the target and renamed into place, so a failed write leaves nothing behind.
#pragma once

#include <string>
#include <vector>

// pixels: RGBA, top row first.
bool WritePng(const std::string& path, const std::vector<unsigned char>& pixels, int width, int height);

// The bound read framebuffer's lower-left width x height, top row first, alpha made opaque.
std::vector<unsigned char> ReadFramebuffer(int width, int height);
// A 2D GL texture's level 0, top row first, alpha made opaque.
std::vector<unsigned char> ReadTexture(unsigned texture, int width, int height);
