// Shuttle: the speeds come in halves and doubles, so a repeated press walks 0.5x, 1x, 2x.
#include "Shuttle.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A stall (a slow picture, a dialog) moves the playhead no further than this at once.
    constexpr double longestStepSeconds = 0.5;
    // A playhead further than this from where the shuttle left it was moved by a seek.
    constexpr double seekToleranceRows = 0.05;
}

Shuttle::Shuttle(Transport& transport, const MusicTime& time)
    : transport(transport), time(time), speed(0.0), position(0.0), placedRows(0.0), lastSeconds(-1.0)
{
}

double Shuttle::Speed() const
{
    if (speed != 0.0)
        return speed;
    return transport.IsPlaying() ? 1.0 : 0.0;
}

void Shuttle::Forward(bool slow)
{
    double now = Speed();
    Go(slow ? slowest : now > 0.0 ? std::min(now * 2.0, fastest) : 1.0);
}

void Shuttle::Backward(bool slow)
{
    double now = Speed();
    Go(slow ? -slowest : now < 0.0 ? std::max(now * 2.0, -fastest) : -1.0);
}

void Shuttle::Stop()
{
    speed = 0.0;
    if (transport.IsPlaying())
        transport.Pause();
}

void Shuttle::TogglePlay()
{
    if (Moving())
        Stop();
    else
        transport.TogglePlay();
}

void Shuttle::Go(double newSpeed)
{
    if (newSpeed == 1.0)
    {
        speed = 0.0;
        transport.Play();
        return;
    }
    if (transport.IsPlaying())
        transport.Pause();
    if (speed == 0.0)
        lastSeconds = -1.0;
    speed = newSpeed;
    position = placedRows = transport.Rows();
}

void Shuttle::Update(double nowSeconds)
{
    if (speed == 0.0)
        return;
    if (transport.IsPlaying())
    {
        speed = 0.0; // the play button took over
        return;
    }
    if (std::fabs(transport.Rows() - placedRows) > seekToleranceRows)
        position = transport.Rows();
    double elapsed = lastSeconds < 0.0 ? 0.0 : std::min(nowSeconds - lastSeconds, longestStepSeconds);
    lastSeconds = nowSeconds;
    position += time.Rows(elapsed) * speed;
    double first = transport.IsLooping() ? transport.LoopIn() : 0.0;
    double last = transport.IsLooping() ? transport.LoopOut() : transport.LastRow();
    if (position > last || position < first)
    {
        if (transport.IsLooping())
            position = speed > 0.0 ? first : last;
        else
        {
            position = std::clamp(position, first, last);
            speed = 0.0;
        }
    }
    transport.Seek(position);
    placedRows = transport.Rows();
}
