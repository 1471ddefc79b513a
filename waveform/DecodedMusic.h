// DecodedMusic: a music file decoded whole with mpg123 into 16-bit interleaved samples at the
// file's own rate, the same samples the music player hears. Plain data, cheap to copy: the
// samples are shared. A file that cannot be decoded gives no samples and a reason.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct DecodedMusic
{
    std::shared_ptr<const std::vector<short>> samples; // interleaved; null when nothing was decoded
    int rate = 0;
    int channels = 0;

    std::size_t Frames() const { return samples && channels > 0 ? samples->size() / channels : 0; }
    // error is set when nothing could be decoded; music cut short keeps what was decoded.
    static DecodedMusic Decode(const std::string& path, std::string& error);
};
