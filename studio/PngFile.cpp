// PngFile: stb_image_write with its default settings, as the capture tool uses it.
#include "PngFile.h"

#include <cstdio>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "GL.h"

namespace
{
    // GL rows run bottom up; pictures are opaque, alpha carries nothing shown.
    std::vector<unsigned char> TopRowFirst(const std::vector<unsigned char>& upsideDown, int width, int height)
    {
        size_t row = static_cast<size_t>(width) * 4;
        std::vector<unsigned char> pixels(upsideDown.size());
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * row], &upsideDown[static_cast<size_t>(height - 1 - y) * row], row);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return pixels;
    }
}

bool WritePng(const std::string& path, const std::vector<unsigned char>& pixels, int width, int height)
{
    std::string partial = path + ".partial";
    if (stbi_write_png(partial.c_str(), width, height, 4, pixels.data(), width * 4) == 0 ||
        std::rename(partial.c_str(), path.c_str()) != 0)
    {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

std::vector<unsigned char> ReadFramebuffer(int width, int height)
{
    std::vector<unsigned char> upsideDown(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    return TopRowFirst(upsideDown, width, height);
}

std::vector<unsigned char> ReadTexture(unsigned texture, int width, int height)
{
    std::vector<unsigned char> upsideDown(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return TopRowFirst(upsideDown, width, height);
}
