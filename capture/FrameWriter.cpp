// FrameWriter: one worker thread, one queue, one condition for every change of either.
#include "FrameWriter.h"

#include <utility>

// depth is raised to at least 1, since Put waits for the queue to be shorter than depth and would
// otherwise block forever. worker is declared last, so it starts only after the other members
// exist.
FrameWriter::FrameWriter(Write write, size_t depth)
    : write(std::move(write)), depth(depth < 1 ? 1 : depth), worker(&FrameWriter::Work, this)
{
}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
        queue.clear();
    }
    changed.notify_all();
    worker.join();
}

bool FrameWriter::Put(Frame& frame)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return failed || queue.size() < depth; });
    if (failed)
        return false;
    std::vector<unsigned char> recycled;
    if (!spare.empty())
    {
        recycled = std::move(spare.back());
        spare.pop_back();
    }
    queue.push_back(std::move(frame));
    frame.rgba = std::move(recycled);
    lock.unlock();
    changed.notify_all();
    return true;
}

bool FrameWriter::Finish()
{
    std::unique_lock<std::mutex> lock(mutex);
    // writing covers the frame the worker has already popped, because an empty queue alone could
    // return while that write is still running.
    changed.wait(lock, [this] { return failed || (queue.empty() && !writing); });
    return !failed;
}

void FrameWriter::Work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        changed.wait(lock, [this] { return closing || !queue.empty(); });
        if (closing)
            return;
        Frame frame = std::move(queue.front());
        queue.pop_front();
        writing = true;
        lock.unlock();
        changed.notify_all(); // a slot is free for the next Put
        bool written = write(frame);
        lock.lock();
        writing = false;
        // The written frame's buffer goes back to spare, for Put to hand to the next frame to
        // fill.
        spare.push_back(std::move(frame.rgba));
        if (!written)
        {
            failed = true;
            // Clearing and the notify below wake a Put blocked on a full queue and a waiting
            // Finish; both then see failed.
            queue.clear();
        }
        changed.notify_all();
    }
}
