// The stb_image decoder's interface, with the warnings its header raises under our flags
// silenced. Texture.cpp holds the decoder's one implementation.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

// The image file at path decoded to four 8-bit channels, its size in width and height; the file is
// read through AssetFile, so only a regular file is, and never waits. Null, after one line on stderr
// naming the path and why (the read's reason or the decoder's), when there is no image. The pixels
// go back with stbi_image_free.
stbi_uc* LoadImageFile(const char* path, int& width, int& height);
