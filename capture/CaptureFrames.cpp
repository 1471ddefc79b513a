// CaptureFrames: the clock is the paused music player, moved to each moment in turn.
#include "CaptureFrames.h"

#include <cmath>
#include <cstdlib>

#include "Demo.h"
#include "FrameWriter.h"
#include "PixelReader.h"
#include "Window.h"

CaptureOutcome CaptureFrames(Demo& demo, Window& window, PixelReader& reader, FrameWriter& writer,
                             const std::vector<double>& moments, const std::function<void(size_t)>& progress,
                             const volatile std::sig_atomic_t* stop)
{
    CaptureOutcome outcome;
    Audio& player = demo.GetAudio();
    Frame frame;
    for (; outcome.drawn < moments.size() && outcome.written; ++outcome.drawn)
    {
        if (stop != nullptr && *stop)
        {
            outcome.stopped = true;
            break;
        }
        double moment = moments[outcome.drawn];
        player.SetPosition(moment);
        // The last image's flicker follows the moment, so a moment always looks the same.
        std::srand(static_cast<unsigned>(std::llround(moment * 1000.0)));
        if (!demo.Update())
            break;
        if (reader.Read(frame))
            outcome.written = writer.Put(frame);
        window.Update();
        if (progress)
            progress(outcome.drawn + 1);
    }
    return outcome;
}

bool FinishFrames(PixelReader& reader, FrameWriter& writer)
{
    Frame frame;
    bool written = !reader.Flush(frame) || writer.Put(frame);
    return writer.Finish() && written;
}
