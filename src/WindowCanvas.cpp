// WindowCanvas: an RGBA8 + depth framebuffer of the picture's size, blitted with linear
// filtering into the centre of the window's own framebuffer each frame.
#include "WindowCanvas.h"

#include <SDL.h>

#include <algorithm>

#include "Zemb/Exception.h"

namespace
{
    template <typename T>
    void Fetch(T& pointer, const char* name)
    {
        pointer = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
        if (pointer == nullptr)
            ZEMB_THROW(Zemb::String("Could not load extension procedure: ") + name);
    }
}

WindowCanvas::WindowCanvas(int width, int height)
    : width(width), height(height), framebuffer(0), colorBuffer(0), depthBuffer(0)
{
    Fetch(genFramebuffers, "glGenFramebuffers");
    Fetch(deleteFramebuffers, "glDeleteFramebuffers");
    Fetch(bindFramebuffer, "glBindFramebuffer");
    Fetch(genRenderbuffers, "glGenRenderbuffers");
    Fetch(deleteRenderbuffers, "glDeleteRenderbuffers");
    Fetch(bindRenderbuffer, "glBindRenderbuffer");
    Fetch(renderbufferStorage, "glRenderbufferStorage");
    Fetch(framebufferRenderbuffer, "glFramebufferRenderbuffer");
    Fetch(checkFramebufferStatus, "glCheckFramebufferStatus");
    Fetch(blitFramebuffer, "glBlitFramebuffer");

    genRenderbuffers(1, &colorBuffer);
    bindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    genRenderbuffers(1, &depthBuffer);
    bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    bindRenderbuffer(GL_RENDERBUFFER, 0);

    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool complete = checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete)
    {
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteFramebuffers(1, &framebuffer);
        deleteRenderbuffers(1, &colorBuffer);
        deleteRenderbuffers(1, &depthBuffer);
        ZEMB_THROW("Could not create fullscreen window");
    }
    // The picture starts black, as a fresh window does.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

WindowCanvas::~WindowCanvas()
{
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteFramebuffers(1, &framebuffer);
    deleteRenderbuffers(1, &colorBuffer);
    deleteRenderbuffers(1, &depthBuffer);
}

CanvasRectangle WindowCanvas::Fit(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return {0, 0, 0, 0};
    // Compared in integers so that an exact fit stays exact.
    CanvasRectangle fit;
    if (static_cast<long long>(screenWidth) * pictureHeight <= static_cast<long long>(screenHeight) * pictureWidth)
    {
        fit.width = screenWidth;
        fit.height = static_cast<int>(static_cast<long long>(screenWidth) * pictureHeight / pictureWidth);
    }
    else
    {
        fit.height = screenHeight;
        fit.width = static_cast<int>(static_cast<long long>(screenHeight) * pictureWidth / pictureHeight);
    }
    fit.x = (screenWidth - fit.width) / 2;
    fit.y = (screenHeight - fit.height) / 2;
    return fit;
}

void WindowCanvas::Present(int screenWidth, int screenHeight)
{
    CanvasRectangle to = Fit(width, height, screenWidth, screenHeight);
    bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);

    // The bars around the picture are black whatever clear colour the frame left.
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // Setting the viewport is what makes Mesa's drivers notice that the window grew when it
    // went full screen; without it the blit lands in a buffer of the old size.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);

    blitFramebuffer(0, 0, width, height, to.x, to.y, to.x + to.width, to.y + to.height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
