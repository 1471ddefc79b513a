// PngEncoder: libpng with zlib's fastest level, run-length matching and the Sub filter: on
// rendered frames that is about a tenth of the cost of the default adaptive filtering at
// level 6, for files about 5 % larger.
#include "PngEncoder.h"

#include "AtomicFile.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>

namespace
{
    // libpng reports errors by longjmp; every libpng call stays inside Encode, which
    // owns no C++ object with a destructor, so nothing is skipped by the jump.
    bool Encode(std::FILE* file, const unsigned char* rgb, int width, int height)
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png == nullptr)
            return false;
        png_infop info = png_create_info_struct(png);
        if (info == nullptr)
        {
            png_destroy_write_struct(&png, nullptr);
            return false;
        }
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return true;
    }
}

bool WritePngFile(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height)
{
    std::string why;
    return AtomicFile::Write(
        path,
        [&](const std::string& temporary) {
            std::FILE* file = std::fopen(temporary.c_str(), "wb");
            if (file == nullptr)
                return false;
            bool encoded = Encode(file, rgb.data(), width, height);
            return std::fclose(file) == 0 && encoded;
        },
        why);
}
