// FrameWriter: hands frames to a worker thread that writes them, so that encoding a frame
// overlaps drawing the next. At most `depth` frames wait; Put blocks while that many do,
// which bounds memory when the writer is the slower side. The first failed write stops
// the writing: later frames are dropped and Finish reports the failure. The destructor
// stops the worker without waiting for frames still queued.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Frame.h"

class FrameWriter
{
public:
    using Write = std::function<bool(const Frame&)>;

    explicit FrameWriter(Write write, size_t depth = 2);
    ~FrameWriter();

    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues the frame; its pixel buffer is swapped for a spare one to fill next.
    // False once a write has failed.
    bool Put(Frame& frame);
    // Waits until every queued frame is written; true when all writes succeeded.
    bool Finish();

private:
    void Work();

    Write write;
    size_t depth;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> queue;
    std::vector<std::vector<unsigned char>> spare;
    bool writing = false; // the worker holds a frame outside the queue
    bool closing = false;
    bool failed = false;
    std::thread worker;
};
