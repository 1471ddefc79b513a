/*
 * Reads the top-left width x height pixels of a display's root window through its own X
 * connection; an unreachable display or a failed grab returns an empty vector.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<uint32_t> GrabXScreen(const std::string& display, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return pixels;
    XImage* image = XGetImage(connection, DefaultRootWindow(connection), 0, 0, width, height, AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        pixels.reserve(static_cast<size_t>(width) * height);
        // Pixel (x, y) lands at index y * width + x; the mask keeps only the low 24 bits of each
        // value.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
        XDestroyImage(image);
    }
    XCloseDisplay(connection);
    return pixels;
}
