// MusicStream: mpg123 decoding of one file, pulled by the audio device's callback thread.
#include "MusicStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <mpg123.h>

#include "RegularFile.h"

namespace
{
    // mpg123_read can answer with no samples while it announces a new format; more than a few
    // such answers in a row means the stream is broken, not that data is coming.
    constexpr int emptyReadLimit = 8;
    // Far beyond a few minutes of MP3; a bound so that a huge file is named rather than streamed.
    constexpr std::size_t maxMusicBytes = std::size_t(1) << 30;
}

MusicStream::Descriptor::~Descriptor()
{
    if (fd >= 0)
        close(fd);
}

MusicStream::MusicStream(const char* path) : handle(nullptr), rate(0), channels(0)
{
    RegularFile::Result opened;
    file.fd = RegularFile::Open(path, maxMusicBytes, opened);
    if (file.fd < 0)
    {
        problem = opened.Reason(maxMusicBytes);
        return;
    }
    int error = MPG123_OK;
    handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
    {
        problem = std::string("the decoder could not start: ") + mpg123_plain_strerror(error);
        return;
    }
    // Garbage input is an ordinary case here (a file that is not MP3); it must not print.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // The decoder reads the checked descriptor and leaves it open: Descriptor closes it.
    long fileRate = 0;
    int fileChannels = 0;
    int encoding = 0;
    if (mpg123_open_fd(handle, file.fd) != MPG123_OK ||
        mpg123_getformat(handle, &fileRate, &fileChannels, &encoding) != MPG123_OK || fileRate <= 0 ||
        fileChannels <= 0)
    {
        problem = "holds no MPEG audio that can be decoded";
        return;
    }
    // One output format for the whole file: a later frame in another format is converted by
    // mpg123 rather than changing what the device was opened for.
    mpg123_format_none(handle);
    if (mpg123_format(handle, fileRate, fileChannels, MPG123_ENC_SIGNED_16) != MPG123_OK)
    {
        problem = "holds MPEG audio in a format that cannot be played";
        return;
    }
    rate = static_cast<int>(fileRate);
    channels = fileChannels;
}

MusicStream::~MusicStream()
{
    if (handle != nullptr)
        mpg123_delete(handle);
}

size_t MusicStream::Read(unsigned char* buffer, size_t bytes)
{
    if (!IsOpen())
        return 0;
    if (memory)
    {
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(short);
        const uint64_t available = memory->size() / static_cast<size_t>(channels);
        const uint64_t frames = memoryFrame < available ? std::min<uint64_t>(bytes / frameBytes, available - memoryFrame) : 0;
        std::memcpy(buffer, memory->data() + memoryFrame * static_cast<uint64_t>(channels), frames * frameBytes);
        memoryFrame += frames;
        return static_cast<size_t>(frames * frameBytes);
    }
    for (int attempt = 0; attempt < emptyReadLimit; ++attempt)
    {
        size_t done = 0;
        int result = mpg123_read(handle, buffer, bytes, &done);
        if (done > 0)
            return done;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return 0;
    }
    return 0;
}

bool MusicStream::Seek(uint64_t ms)
{
    return SeekFrame(ms * static_cast<uint64_t>(rate) / 1000u);
}

bool MusicStream::SeekFrame(uint64_t frame)
{
    if (!IsOpen())
        return false;
    if (memory)
    {
        memoryFrame = frame;
        return frame <= memory->size() / static_cast<size_t>(channels);
    }
    return mpg123_seek(handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

bool MusicStream::UseSamples(std::shared_ptr<const std::vector<short>> samples, int sampleRate, int sampleChannels)
{
    if (!IsOpen() || !samples || sampleRate != rate || sampleChannels != channels)
        return false;
    memory = std::move(samples);
    memoryFrame = 0;
    return true;
}
