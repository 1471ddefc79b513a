// PixelReader: reads finished frames back through two pixel-buffer objects, so that the
// copy of one frame overlaps the rendering of the next. Owns the two buffers for its
// lifetime; needs the current GL context, and throws Zemb::Exception when the driver
// lacks pixel-buffer objects.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "Frame.h"

class PixelReader
{
public:
    // texture 0 reads the window's back buffer of that size; any other reads that texture.
    PixelReader(GLuint texture, int width, int height);
    ~PixelReader();

    PixelReader(const PixelReader&) = delete;
    PixelReader& operator=(const PixelReader&) = delete;

    // Starts reading the frame just drawn. When an earlier frame is still pending it is
    // delivered into frame (true); the first call has nothing to deliver yet (false).
    bool Read(Frame& frame);
    // Delivers the frame still pending, if any.
    bool Flush(Frame& frame);

private:
    void Deliver(int slot, Frame& frame);

    GLuint texture;
    int width;
    int height;
    GLuint buffers[2] = {0, 0};
    size_t pending[2] = {0, 0};
    bool full[2] = {false, false};
    size_t next = 0; // index of the frame the next Read starts

    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLMAPBUFFERPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
};
