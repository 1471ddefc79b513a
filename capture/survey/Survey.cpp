// Survey: a second's flashes depend on the second before and after it (a failing second may reach
// into either), so each pass draws a second of context on both sides and reports a second once
// every frame that can bear on it is drawn.
#include "Survey.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DemoTracks.h"
#include "FlashCheck.h"
#include "HeadlessDemo.h"

namespace
{
    double ProcessMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    const int lastFrame = static_cast<int>(std::ceil(DemoTracks::endSeconds * Survey::framesPerSecond)) - 1;

    // The frames [from - 1 s, to + 1 s) of the production, clamped to it.
    int FirstFrame(int from) { return std::max(0, (from - 1) * Survey::framesPerSecond); }
    int EndFrame(int to) { return std::min(lastFrame + 1, (to + 1) * Survey::framesPerSecond); }

    double SecondsOf(int frame) { return static_cast<double>(frame) / Survey::framesPerSecond; }
}

double Survey::Draw(int frame, FlashCheck& check)
{
    double seconds = SecondsOf(frame);
    double before = ProcessMilliseconds();
    VrelSucks::SetPreviewScale(rasterScale);
    // As the capture tool draws it: the last image's flicker follows the moment.
    std::srand(static_cast<unsigned>(std::llround(seconds * 1000.0)));
    if (!demo.FrameAt(seconds))
        ended = true;
    glFinish();
    double spent = ProcessMilliseconds() - before;
    std::vector<unsigned char> pixels = HeadlessDemo::FinalFrame();
    check.AddFrame(pixels.data(), seconds);
    demo.GetWindow().Update();
    return spent;
}

bool Survey::Coarse(const SurveySpan& span, std::vector<int>& near, const Report& report,
                    const volatile std::sig_atomic_t* stop)
{
    Texture* final = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
    FlashCheck check(final->GetWidth(), final->GetHeight(), 4);
    int reported = span.from; // the first second not reported yet
    auto reportUntil = [&](int end) {
        for (; reported < std::min(end, span.to); ++reported)
        {
            SurveyLine line;
            line.kind = SurveyLine::Kind::flashes;
            line.second = reported;
            line.flashes = check.MostFlashes(reported, reported + 1);
            report(line);
            if (line.flashes >= nearFlashes)
                near.push_back(reported);
        }
    };
    // From a multiple of the step, so that every pass samples the same frames.
    int first = FirstFrame(span.from) / coarseStep * coarseStep;
    for (int frame = first; frame < EndFrame(span.to) && !ended; frame += coarseStep)
    {
        if (stop != nullptr && *stop)
            return false;
        double milliseconds = Draw(frame, check);
        double seconds = SecondsOf(frame);
        if (seconds >= span.from && seconds < span.to)
        {
            SurveyLine line;
            line.kind = SurveyLine::Kind::cost;
            line.seconds = seconds;
            line.milliseconds = milliseconds;
            report(line);
        }
        // Every second that a window ending before this frame can reach is complete.
        reportUntil(static_cast<int>(std::floor(seconds)) - 1);
    }
    reportUntil(span.to);
    return !ended;
}

bool Survey::Exact(int from, int to, const Report& report, const volatile std::sig_atomic_t* stop)
{
    Texture* final = VrelSucks::Instance()->GetFinalTarget()->GetTexture(0);
    FlashCheck check(final->GetWidth(), final->GetHeight(), 4);
    for (int frame = FirstFrame(from); frame < EndFrame(to) && !ended; ++frame)
    {
        if (stop != nullptr && *stop)
            return false;
        Draw(frame, check);
    }
    for (int second = from; second < to; ++second)
    {
        SurveyLine line;
        line.kind = SurveyLine::Kind::flashes;
        line.second = second;
        line.flashes = check.MostFlashes(second, second + 1);
        line.exact = true;
        report(line);
    }
    return !ended;
}

bool Survey::Run(const std::vector<SurveySpan>& spans, const Report& report, const volatile std::sig_atomic_t* stop)
{
    ended = false;
    std::vector<int> near;
    for (const SurveySpan& span : spans)
        if (!Coarse(span, near, report, stop))
            return false;
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    // Neighbouring near seconds share one pass, and its context.
    for (std::size_t i = 0; i < near.size();)
    {
        std::size_t j = i + 1;
        while (j < near.size() && near[j] == near[j - 1] + 1)
            ++j;
        if (!Exact(near[i], near[j - 1] + 1, report, stop))
            return false;
        i = j;
    }
    report(SurveyLine{});
    return true;
}
