// PixelReader: two pixel-buffer objects used in turn.
#include "PixelReader.h"

#include <SDL.h>

#include <cstring>

#include "Zemb/Exception.h"

namespace
{
    template <typename Pointer> void Find(Pointer& pointer, const char* name)
    {
        // SDL_GL_GetProcAddress looks the entry point up in the driver of the current context; a
        // missing one throws, naming the function.
        pointer = reinterpret_cast<Pointer>(SDL_GL_GetProcAddress(name));
        if (pointer == nullptr)
            ZEMB_THROW(Zemb::String("The GL driver lacks ") + name + ", which the capture reads frames with");
    }
}

PixelReader::PixelReader(GLuint texture, int width, int height) : texture(texture), width(width), height(height)
{
    Find(genBuffers, "glGenBuffers");
    Find(deleteBuffers, "glDeleteBuffers");
    Find(bindBuffer, "glBindBuffer");
    Find(bufferData, "glBufferData");
    Find(mapBuffer, "glMapBuffer");
    Find(unmapBuffer, "glUnmapBuffer");
    genBuffers(2, buffers);
    for (GLuint buffer : buffers)
    {
        bindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // Each buffer holds one RGBA frame, width times height times 4 bytes (1920x1080 gives
        // 8294400), allocated without data.
        bufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    }
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReader::~PixelReader()
{
    if (deleteBuffers != nullptr)
        deleteBuffers(2, buffers);
}

bool PixelReader::Read(Frame& frame)
{
    int slot = static_cast<int>(next % 2);
    bindBuffer(GL_PIXEL_PACK_BUFFER, buffers[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (texture != 0)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        // With a pack buffer bound, the null pointer is an offset into that buffer, so the copy
        // lands there and need not finish before this returns.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    else
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    full[slot] = true;
    // Example: the first Read fills slot 0, finds slot 1 empty and returns false; the second fills
    // slot 1 and delivers frame 0 from slot 0.
    pending[slot] = next++;
    // The other slot holds the frame before, whose copy ran while this one was drawn.
    int previous = 1 - slot;
    if (!full[previous])
        return false;
    Deliver(previous, frame);
    return true;
}

bool PixelReader::Flush(Frame& frame)
{
    // With no Read yet, next - 1 would wrap around.
    if (next == 0)
        return false;
    int last = static_cast<int>((next - 1) % 2);
    if (!full[last])
        return false;
    Deliver(last, frame);
    return true;
}

void PixelReader::Deliver(int slot, Frame& frame)
{
    frame.index = pending[slot];
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(static_cast<size_t>(width) * height * 4);
    bindBuffer(GL_PIXEL_PACK_BUFFER, buffers[slot]);
    // Mapping waits until the copy into this buffer has finished; it was started a frame earlier,
    // so it has had that frame's drawing to run.
    const void* mapped = mapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (mapped == nullptr)
    {
        bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        ZEMB_THROW("The GL driver could not map a captured frame");
    }
    std::memcpy(frame.rgba.data(), mapped, frame.rgba.size());
    unmapBuffer(GL_PIXEL_PACK_BUFFER);
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // An empty slot makes a second Flush return false rather than deliver the same frame twice.
    full[slot] = false;
}
