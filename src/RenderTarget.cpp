// RenderTarget: builds its framebuffer, leaves the window's framebuffer and renderbuffer 0 bound, and
// releases everything on destruction (GL objects only while a context is current; the
// Texture objects always).
#include "RenderTarget.h"

#include "GLContext.h"
#include "Texture.h"
#include "WindowFramebuffer.h"
#include "Zemb/Exception.h"

namespace
{
    // glDrawBuffers reads only the first colorTextureCount entries, so with a count of 1 fragment
    // output 0 goes to attachment 0 and the other eight names are not used.
    const GLenum drawBuffers[9] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7, GL_COLOR_ATTACHMENT8};
}

RenderTarget::RenderTarget(int width, int height, bool withDepth)
    : framebuffer(0), depthBuffer(0), colorTextures(nullptr), colorTextureCount(1), width(width),
      height(height)
{
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    // The pointer array is value-initialised to nulls before its single Texture is made.
    colorTextures = new Texture*[colorTextureCount]();
    colorTextures[0] = new Texture(width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTextures[0]->GetId(), 0);
    // glDrawBuffers acts on the framebuffer that is bound, so it must follow the bind above.
    glDrawBuffers(colorTextureCount, drawBuffers);

    if (withDepth)
    {
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }

    // Construction leaves later drawing where it went before, instead of into this new target.
    WindowFramebuffer::Bind();
}

RenderTarget::~RenderTarget()
{
    if (GLContextIsCurrent())
    {
        glDeleteFramebuffers(1, &framebuffer);
        // A zero name means the target was built without depth.
        if (depthBuffer != 0)
            glDeleteRenderbuffers(1, &depthBuffer);
    }
    for (int i = 0; i < colorTextureCount; ++i)
        delete colorTextures[i];
    delete[] colorTextures;
}

void RenderTarget::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void RenderTarget::Unbind() { WindowFramebuffer::Bind(); }

Texture* RenderTarget::GetTexture(int i) const
{
    // With one colour texture, any index other than 0 throws.
    if (i < 0 || i >= colorTextureCount)
        ZEMB_THROW("Render target has no colour texture at that index");
    return colorTextures[i];
}

void DrawFullScreenQuad()
{
    // glRecti draws in immediate mode at z 0, so this needs a context that still offers the
    // fixed-function calls.
    glRecti(-1, -1, 1, 1);
}
