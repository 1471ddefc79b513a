// CaptureFrames: the capture's frame loop. Each moment is drawn through the demo's own
// Update, read back while the next is drawn, and handed to a FrameWriter. Shared by the
// capture tool and its benchmark, so the benchmark measures what users run.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <vector>

class Demo;
class FrameWriter;
class PixelReader;
class Window;

struct CaptureOutcome
{
    size_t drawn = 0;     // moments drawn before the end, a stop or a failed write
    bool written = true;  // every drawn frame reached the writer and was written
    bool stopped = false; // *stop was set
};

// progress(drawn) runs after each frame; stop, when given, is polled before each frame.
// The last frame read is still pending afterwards: FinishFrames delivers it.
CaptureOutcome CaptureFrames(Demo& demo, Window& window, PixelReader& reader, FrameWriter& writer,
                             const std::vector<double>& moments, const std::function<void(size_t)>& progress = {},
                             const volatile std::sig_atomic_t* stop = nullptr);

// Hands over the frame still being read and waits until the writer has written everything;
// true when every write succeeded.
bool FinishFrames(PixelReader& reader, FrameWriter& writer);
