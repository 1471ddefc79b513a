// One captured picture on its way from the GL thread to a writer: RGBA as GL packs it,
// bottom row first. RowsTopDown turns it into what files and encoders want.
#pragma once

#include <cstddef>
#include <vector>

struct Frame
{
    size_t index = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // bottom row first, 4 bytes per pixel

    // Top row first, 3 bytes per pixel: the pictures are opaque, so alpha carries nothing.
    void RowsTopDown(std::vector<unsigned char>& rgb) const
    {
        rgb.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
        {
            const unsigned char* from = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];
            unsigned char* to = &rgb[static_cast<size_t>(y) * width * 3];
            for (int x = 0; x < width; ++x, from += 4, to += 3)
            {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
    }
};
