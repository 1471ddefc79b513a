// Texture: uploads a decoded image or allocates empty storage, with linear filtering and
// no mipmaps, and leaves GL_TEXTURE_2D unbound. The decoded pixels go back to the decoder
// right after the upload. This file also holds the image decoder's implementation and the one
// way image files reach it (LoadImageFile).
#define STB_IMAGE_IMPLEMENTATION
#include "StbImage.h"

#include "Texture.h"

#include <climits>
#include <string>

#include "AssetFile.h"
#include "AssetRegistry.h"
#include "GLContext.h"
#include "Zemb/Exception.h"

stbi_uc* LoadImageFile(const char* path, int& width, int& height)
{
    std::string bytes;
    if (!AssetFile::Read(path, bytes))
        return nullptr;
    // An empty file is reported as empty here and never reaches the decoder.
    if (bytes.empty())
    {
        AssetFile::Report(path, "is empty");
        return nullptr;
    }
    // Keeps the int cast of the length below from narrowing while a read stays within maxBytes.
    static_assert(AssetFile::maxBytes <= INT_MAX, "the decoder takes an int length");
    int components = 0;
    // The final 4 forces RGBA output whatever the file stores; components receives the file's own
    // channel count and goes unused.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &components, 4);
    if (pixels == nullptr)
        AssetFile::Report(path, std::string("is not an image that can be decoded (") + stbi_failure_reason() + ")");
    return pixels;
}

Texture::Texture() : id(0), width(0), height(0) {}

Texture::Texture(const Zemb::String& path) : id(0), width(0), height(0)
{
    // A null path becomes an empty string, so the read fails and the constructor throws instead of
    // passing null on.
    stbi_uc* pixels = LoadImageFile(path.CStr() != nullptr ? path.CStr() : "", width, height);
    if (pixels == nullptr)
        ZEMB_THROW(Zemb::String("Could not load texture \"") + path + "\"");

    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // glTexImage2D has already copied the pixels, so the decoder's buffer can go straight back.
    stbi_image_free(pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A reload decodes into a temporary texture first: if that throws, this texture keeps its old
    // image; if it succeeds, Adopt swaps the GL names and the temporary's destructor deletes the
    // old one.
    Register(path, [](Texture& self, const Zemb::String& file) {
        Texture successor(file);
        self.Adopt(successor);
    });
}

Texture::Texture(int width, int height) : id(0), width(width), height(height)
{
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Null data allocates storage without defining its contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

Texture::~Texture()
{
    AssetRegistry::Remove(this);
    if (GLContextIsCurrent())
        glDeleteTextures(1, &id);
}

void Texture::Adopt(Texture& successor)
{
    // Swapping the ids, not copying, leaves the old GL texture with the successor to delete.
    GLuint mine = id;
    id = successor.id;
    successor.id = mine;
    width = successor.width;
    height = successor.height;
}

void Texture::Register(const Zemb::String& file, void (*remake)(Texture& self, const Zemb::String& file))
{
    path = file;
    // The callback captures this, so the destructor's AssetRegistry::Remove must run before the
    // object goes.
    AssetRegistry::Add(this, {file.CStr() != nullptr ? file.CStr() : ""}, [this, file, remake] { remake(*this, file); });
}
