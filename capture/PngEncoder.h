// PngEncoder: writes an 8-bit RGB picture as PNG with libpng, quickly rather than small (a
// capture writes thousands). The file appears whole or not at all (AtomicFile); on failure
// nothing is left and the result is false.
#pragma once

#include <string>
#include <vector>

// rgb: top row first, 3 bytes per pixel.
bool WritePngFile(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height);
