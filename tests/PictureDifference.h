// Comparing pictures by their broad areas, for tests where pixels may differ (a softer
// preview, a scaled copy) but what the picture shows may not.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Mean absolute difference (0 to 255) of two RGBA pictures after box-averaging both to 32 x 18
// cells; a is the aWidth x aHeight part at (aX, aY) of a picture aStride pixels wide.
inline double CoarseDifference(const std::vector<unsigned char>& a, int aWidth, int aHeight, int aStride, int aX,
                               int aY, const std::vector<unsigned char>& b, int bWidth, int bHeight)
{
    const int cellsX = 32;
    const int cellsY = 18;
    double total = 0.0;
    for (int cy = 0; cy < cellsY; ++cy)
        for (int cx = 0; cx < cellsX; ++cx)
            for (int c = 0; c < 3; ++c)
            {
                auto average = [&](const std::vector<unsigned char>& pixels, int width, int height, int stride,
                                   int x0, int y0) {
                    int fromX = cx * width / cellsX, toX = (cx + 1) * width / cellsX;
                    int fromY = cy * height / cellsY, toY = (cy + 1) * height / cellsY;
                    double sum = 0.0;
                    for (int y = fromY; y < toY; ++y)
                        for (int x = fromX; x < toX; ++x)
                            sum += pixels[(static_cast<std::size_t>(y0 + y) * stride + (x0 + x)) * 4 + c];
                    return sum / ((toX - fromX) * (toY - fromY));
                };
                total += std::fabs(average(a, aWidth, aHeight, aStride, aX, aY) -
                                   average(b, bWidth, bHeight, bWidth, 0, 0));
            }
    return total / (cellsX * cellsY * 3);
}
