// MusicStream: an MPEG audio file opened for decoding as it plays. Owns the mpg123
// decoder handle and the file's descriptor from construction to destruction. The file is opened
// only when it is a regular file (RegularFile::Open), so a FIFO never stalls the start. A file
// that is missing, unreadable, not a regular file or holds no MPEG audio leaves the stream
// closed, with the reason kept for the caller's report; nothing throws. The studio may hand an
// open stream samples from memory to play in the file's place (UseSamples); the demo never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;

class MusicStream
{
public:
    explicit MusicStream(const char* path);
    ~MusicStream();

    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // False when the file could not be opened as MPEG audio; such a stream decodes nothing.
    bool IsOpen() const { return rate > 0; }
    // Why the stream is closed ("No such file or directory", "is a directory", "holds no MPEG
    // audio"); empty when it is open.
    const std::string& Problem() const { return problem; }
    // The decoded format: signed 16-bit native-endian samples, `channels` interleaved, `rate` per second.
    int GetRate() const { return rate; }
    int GetChannels() const { return channels; }
    // Decodes the next samples into buffer; the count of bytes written, 0 at the end or on an error.
    size_t Read(unsigned char* buffer, size_t bytes);
    // Moves decoding to the sample at ms milliseconds. False when the decoder cannot go there
    // (past the end, for one).
    bool Seek(uint64_t ms);
    // The same, to a frame (a sample of every channel).
    bool SeekFrame(uint64_t frame);
    // From now on reads these samples, in the stream's own format (signed 16-bit, its rate and
    // channels, interleaved), instead of the file, from their first frame until a seek. False,
    // and nothing changes, for a closed stream or another format. Shared, so the caller may keep them.
    bool UseSamples(std::shared_ptr<const std::vector<short>> samples, int sampleRate, int sampleChannels);

private:
    // Acquired before the handle and released after it: the decoder reads it to the end.
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor();
    } file;
    mpg123_handle_struct* handle;
    std::string problem;
    int rate;
    int channels;
    std::shared_ptr<const std::vector<short>> memory; // in the file's place, when set
    uint64_t memoryFrame = 0;                          // the next frame read from memory
};
