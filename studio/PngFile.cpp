// PngFile: the capture tool's own PNG encoder (RGB, libpng), so the same frame gives the
// same bytes here and there.
#include "PngFile.h"

#include <cstring>

#include "GL.h"
#include "PngEncoder.h"

namespace
{
    // GL rows run bottom up; pictures are opaque, alpha carries nothing shown.
    std::vector<unsigned char> TopRowFirst(const std::vector<unsigned char>& upsideDown, int width, int height)
    {
        // Four bytes a pixel with no row padding, which pack alignment 1 ensures for the
        // readbacks.
        size_t row = static_cast<size_t>(width) * 4;
        std::vector<unsigned char> pixels(upsideDown.size());
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * row], &upsideDown[static_cast<size_t>(height - 1 - y) * row], row);
        // Every fourth byte from index 3 is alpha, set to 255.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return pixels;
    }
}

bool WritePng(const std::string& path, const std::vector<unsigned char>& pixels, int width, int height)
{
    // pixels must hold width * height * 4 bytes; each pixel's first three bytes are kept and alpha
    // dropped.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t from = 0, to = 0; to < rgb.size(); from += 4, to += 3)
        std::memcpy(&rgb[to], &pixels[from], 3);
    return WritePngFile(path, rgb, width, height);
}

std::vector<unsigned char> ReadFramebuffer(int width, int height)
{
    std::vector<unsigned char> upsideDown(static_cast<size_t>(width) * height * 4);
    // Packed rows, matching the row size TopRowFirst assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    return TopRowFirst(upsideDown, width, height);
}

std::vector<unsigned char> ReadTexture(unsigned texture, int width, int height)
{
    std::vector<unsigned char> upsideDown(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    // width and height must be level 0's size: glGetTexImage writes the whole level into the
    // buffer.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    // The 2D binding is left at 0, not restored to what was bound before.
    glBindTexture(GL_TEXTURE_2D, 0);
    return TopRowFirst(upsideDown, width, height);
}
