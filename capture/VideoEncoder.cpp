// VideoEncoder: ffmpeg started without a shell, so no path needs quoting.
#include "VideoEncoder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Zemb/Exception.h"

// Declared here for posix_spawnp, which passes it on so ffmpeg runs with this process's
// environment.
extern char** environ;

namespace
{
    // Exactly decimals digits after the point: Fixed(2.5, 3) gives "2.500", Fixed(18, 1) gives
    // "18.0".
    std::string Fixed(double value, int decimals)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }
}

std::vector<std::string> VideoEncoder::Arguments(const VideoSettings& settings, const std::string& partial)
{
    const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    const int outWidth = settings.outWidth > 0 ? settings.outWidth : settings.width;
    const int outHeight = settings.outHeight > 0 ? settings.outHeight : settings.height;
    // A zero output size falls back to the frame size: frames of 1280x720 with outWidth 0 give w
    // "1280" and h "720".
    const std::string w = std::to_string(outWidth), h = std::to_string(outHeight);
    // Lanczos with exact rounding and full chroma for the resize; the picture keeps its
    // shape (bars fill the rest). The BT.709 matrix is what players assume for HD video,
    // so the colours arrive as rendered.
    const std::string filter = "scale=" + w + ":" + h +
                               ":force_original_aspect_ratio=decrease:flags=lanczos+accurate_rnd+full_chroma_int"
                               ":out_color_matrix=bt709:out_range=tv,pad=" +
                               w + ":" + h + ":(ow-iw)/2:(oh-ih)/2,format=yuv420p";
    std::vector<std::string> arguments = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                          "-framerate",
                                          std::to_string(settings.fpsNumerator) + "/" +
                                              std::to_string(settings.fpsDenominator),
                                          "-i", "-"};
    // The -ss and -t placed before the music's -i select from seconds from to from + duration of
    // that file; the maps take video from input 0 and audio from input 1.
    if (!settings.music.empty())
        arguments.insert(arguments.end(), {"-ss", Fixed(settings.from, 3), "-t", Fixed(settings.duration, 3), "-i",
                                           settings.music, "-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a",
                                           "192k"});
    arguments.insert(arguments.end(),
                     {"-vf", filter, "-c:v", "libx264", "-preset", settings.preset, "-crf", Fixed(settings.crf, 1),
                      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-movflags",
                      "+faststart", "-t", Fixed(settings.duration, 3), "-f", "mp4", partial});
    return arguments;
}

VideoEncoder::VideoEncoder(const VideoSettings& settings) : settings(settings), partial(settings.out)
{
    // argv points into arguments, which lives until the end of the constructor, past the spawn
    // that reads it.
    std::vector<std::string> arguments = Arguments(settings, partial.Temporary());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    int ends[2];
    // Both ends are close-on-exec, so ffmpeg does not inherit the write end and sees end of input
    // when ours closes; the copy dup2 makes on descriptor 0 does not carry that flag.
    if (pipe2(ends, O_CLOEXEC) != 0)
        ZEMB_THROW("Could not make a pipe to ffmpeg");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    int spawned = posix_spawnp(&process, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spawned != 0)
    {
        close(ends[1]);
        process = -1;
        ZEMB_THROW("Could not start ffmpeg");
    }
    input = ends[1];
}

VideoEncoder::~VideoEncoder()
{
    if (input >= 0)
        close(input);
    if (process > 0)
    {
        // Closing input first gives ffmpeg end of input; SIGTERM then ends it if it is still
        // running, and Wait reaps it.
        kill(process, SIGTERM);
        Wait();
    }
}

bool VideoEncoder::Write(const std::vector<unsigned char>& rgb)
{
    const unsigned char* at = rgb.data();
    size_t left = rgb.size();
    while (left > 0)
    {
        ssize_t written = write(input, at, left);
        // write may take part of the buffer or be interrupted by a signal; the loop resumes where
        // it stopped. Zero or another error, such as EPIPE from a dead ffmpeg, fails.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool VideoEncoder::Finish()
{
    // Closing our end lets ffmpeg finish the file and exit; Commit runs only when it exited with
    // status 0.
    close(input);
    input = -1;
    int status = Wait();
    std::string why;
    return status == 0 && partial.Commit(why);
}

int VideoEncoder::Wait()
{
    int status = 0;
    // A process ended by a signal gives -1, as does a failed wait. Once reaped, process is cleared
    // so the destructor neither signals nor waits again.
    while (waitpid(process, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    process = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
