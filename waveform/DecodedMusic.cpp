// DecodedMusic: mpg123 reads the checked file descriptor and decodes to 16-bit samples.
#include "DecodedMusic.h"

#include <mpg123.h>
#include <unistd.h>

#include "RegularFile.h"

namespace
{
    // Far beyond a few minutes of MP3: a larger file is named, not decoded.
    constexpr std::size_t maxMusicBytes = std::size_t(1) << 30;

    // The checked descriptor the decoder reads; mpg123 leaves it open, so it is closed here.
    struct FileDescriptor
    {
        int fd;
        ~FileDescriptor()
        {
            if (fd >= 0)
                close(fd);
        }
    };

    struct CloseHandle
    {
        void operator()(mpg123_handle* handle) const
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    };
}

DecodedMusic DecodedMusic::Decode(const std::string& path, std::string& error)
{
    DecodedMusic music;
    // Only a regular file: a FIFO in its place would stall the decoder's first read for good.
    RegularFile::Result opened;
    FileDescriptor file{RegularFile::Open(path.c_str(), maxMusicBytes, opened)};
    if (file.fd < 0)
    {
        error = "cannot decode \"" + path + "\": " + opened.Reason(maxMusicBytes);
        return music;
    }
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, CloseHandle> handle(mpg123_new(nullptr, &status));
    if (handle == nullptr)
    {
        error = "mpg123 could not start: " + std::string(mpg123_plain_strerror(status));
        return music;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open_fd(handle.get(), file.fd) != MPG123_OK ||
        mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
    {
        error = "cannot decode \"" + path + "\": " + mpg123_strerror(handle.get());
        return music;
    }
    mpg123_format_none(handle.get());
    mpg123_format(handle.get(), rate, channels, MPG123_ENC_SIGNED_16);

    auto samples = std::make_shared<std::vector<short>>();
    std::vector<short> block(16384);
    for (;;)
    {
        size_t got = 0;
        int result = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(block.data()),
                                 block.size() * sizeof(short), &got);
        samples->insert(samples->end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got / sizeof(short)));
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK)
        {
            if (result != MPG123_DONE && samples->empty())
                error = "cannot decode \"" + path + "\": " + mpg123_strerror(handle.get());
            break;
        }
    }
    // Whole frames only.
    samples->resize(samples->size() / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels));
    if (samples->empty())
        return music;
    samples->shrink_to_fit();
    music.samples = std::move(samples);
    music.rate = static_cast<int>(rate);
    music.channels = channels;
    return music;
}
