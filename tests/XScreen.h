// What an X server shows on its screen, read back with XGetImage: the real picture a viewer
// would see, whatever GL believes it drew. Kept apart from the tests so that Xlib's names
// stay out of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0xRRGGBB per pixel, rows from the top; empty when the display cannot be read.
std::vector<uint32_t> GrabXScreen(const std::string& display, int width, int height);
