// WindowFramebuffer: one id, read by every pass that ends on the window.
#include "WindowFramebuffer.h"

namespace
{
    GLuint current = 0;
}

GLuint WindowFramebuffer::Get() { return current; }

void WindowFramebuffer::Set(GLuint framebuffer) { current = framebuffer; }

void WindowFramebuffer::Bind() { glBindFramebuffer(GL_FRAMEBUFFER, current); }
