// Texture: a 2D GL texture, either decoded from an image file (8-bit RGBA, first file row
// is texture row 0) or empty storage of a given size. Owns its GL texture until destroyed;
// an image that cannot be decoded throws Zemb::Exception naming the path.
#pragma once

#include "GL.h"
#include "Zemb/String.h"

class Texture
{
public:
    explicit Texture(const Zemb::String& path);
    Texture(int width, int height);
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    GLuint GetId() const { return id; }
    // The image file it was decoded from; empty for plain storage.
    const Zemb::String& GetPath() const { return path; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

protected:
    // The start of a CubeTexture: no GL texture yet, so a failure before one exists deletes nothing.
    Texture();

    // Takes the GL texture and size of a successor made from the same file; the successor
    // leaves with the old texture and deletes it.
    void Adopt(Texture& successor);
    // Puts the texture on the asset registry under its path, rebuilt by remake.
    void Register(const Zemb::String& file, void (*remake)(Texture& self, const Zemb::String& file));

    GLuint id;
    int width;
    int height;
    Zemb::String path;
};
