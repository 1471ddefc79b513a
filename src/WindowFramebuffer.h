// WindowFramebuffer: which framebuffer stands for "the window" in every pass that ends
// on it. It is 0 (the window's own) unless the window, or a host such as the studio,
// draws the picture somewhere else first and shows it from there. Nothing is owned here.
#pragma once

#include "GL.h"

namespace WindowFramebuffer
{
    // The framebuffer object that frames end on; 0 is the window itself.
    GLuint Get();
    // Chosen by whoever owns that framebuffer, before the first frame; 0 restores the window.
    void Set(GLuint framebuffer);
    // Makes it the bound framebuffer.
    void Bind();
}
