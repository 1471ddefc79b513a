// VideoEncoder: an ffmpeg process that turns RGB frames on its standard input into H.264
// video with the music of the captured range. The file is made under AtomicFile's temporary
// (.OUT.partial) and moved to OUT only by a successful Finish; a failure or the destructor
// removes it, and
// the destructor also ends an ffmpeg still running. The caller ignores SIGPIPE, so a
// dead ffmpeg shows as a failed Write.
#pragma once

#include "AtomicFile.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct VideoSettings
{
    std::string out;           // FILE.mp4
    int width = 0;             // of the frames written
    int height = 0;
    int outWidth = 0;          // of the video; 0 keeps the frames' size
    int outHeight = 0;
    long fpsNumerator = 60;
    long fpsDenominator = 1;
    double from = 0.0;         // where the music starts, in seconds
    double duration = 0.0;
    std::string music;         // empty: a silent video
    std::string preset;        // x264's speed/size trade-off
    double crf = 18.0;         // x264's constant quality, 0 lossless to 51 worst
};

class VideoEncoder
{
public:
    // Starts ffmpeg; throws Zemb::Exception when it cannot be started.
    explicit VideoEncoder(const VideoSettings& settings);
    ~VideoEncoder();

    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // rgb: top row first, 3 bytes per pixel, width x height of the settings.
    bool Write(const std::vector<unsigned char>& rgb);
    // Ends the stream, waits for ffmpeg and moves the file into place.
    bool Finish();

    // The arguments given to ffmpeg, for messages and tests.
    static std::vector<std::string> Arguments(const VideoSettings& settings, const std::string& partial);

private:
    int Wait();

    VideoSettings settings;
    AtomicFile::Pending partial;
    int input = -1; // our end of ffmpeg's standard input
    pid_t process = -1;
};
