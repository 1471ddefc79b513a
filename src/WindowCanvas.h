// WindowCanvas: the picture of a full-screen window whose display has no mode of the
// picture's size. Frames are drawn into this off-screen framebuffer of the picture's size,
// and Present shows it scaled onto the window: aspect kept, black around, smoothly filtered.
// Owns its framebuffer and renderbuffers; needs the window's GL context current from
// construction to destruction. Construction throws Zemb::Exception when GL cannot do it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct CanvasRectangle
{
    int x, y, width, height;
};

class WindowCanvas
{
public:
    WindowCanvas(int width, int height);
    ~WindowCanvas();

    WindowCanvas(const WindowCanvas&) = delete;
    WindowCanvas& operator=(const WindowCanvas&) = delete;

    GLuint GetFramebuffer() const { return framebuffer; }

    // Scales the picture onto the window's own framebuffer (screenWidth x screenHeight), then
    // binds the canvas again, so the next frame finds the framebuffer it left.
    void Present(int screenWidth, int screenHeight);

    // The largest rectangle of the picture's aspect that fits the screen, centred.
    static CanvasRectangle Fit(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);

private:
    int width;
    int height;
    GLuint framebuffer;
    GLuint colorBuffer;
    GLuint depthBuffer;

    // The canvas exists before the program's own GL entry points are loaded, so it fetches
    // the few it needs itself.
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
};
