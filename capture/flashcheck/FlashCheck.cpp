// FlashCheck: per-pixel change tracking on relative luminance and on saturated red, a screen
// change when a quarter of the pixels has changed the same way within the last second (and
// since the screen's last change), and a sliding one-second count of the screen's changes.
#include "FlashCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    // The red rule's measure: saturated red (red at least 80% of the light) scaled so that a
    // change of 20 counts, as in the usual red-flash tools.
    constexpr double redStep = 20.0;
    constexpr double redScale = 320.0;

    float Linear(unsigned char value)
    {
        double c = value / 255.0;
        return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }

    struct LinearTable
    {
        float values[256];
        LinearTable()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = Linear(static_cast<unsigned char>(i));
        }
    };
}

FlashCheck::FlashCheck(int width, int height, int bytesPerPixel)
    : width(width > 0 ? width : 0), height(height > 0 ? height : 0), bytesPerPixel(bytesPerPixel == 4 ? 4 : 3),
      frames(0)
{
    std::size_t count = static_cast<std::size_t>(this->width) * this->height;
    for (Channel* channel : {&luminance, &redness})
    {
        channel->reference.assign(count, 0.0f);
        channel->direction.assign(count, 0);
        channel->lastChange.assign(count, -1.0);
    }
    luminanceNow.resize(count);
    rednessNow.resize(count);
}

void FlashCheck::AddFrame(const unsigned char* pixels, double seconds)
{
    static const LinearTable table;
    std::size_t count = luminanceNow.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const unsigned char* p = pixels + i * bytesPerPixel;
        float r = table.values[p[0]];
        float g = table.values[p[1]];
        float b = table.values[p[2]];
        luminanceNow[i] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        float sum = r + g + b;
        bool saturatedRed = sum > 0.0f && r >= 0.8f * sum;
        rednessNow[i] = saturatedRed ? static_cast<float>(std::max(0.0, (r - g - b) * redScale)) : 0.0f;
    }
    if (frames == 0)
    {
        luminance.reference = luminanceNow;
        redness.reference = rednessNow;
    }
    else
    {
        Track(luminance, luminanceNow, luminanceStep, true, seconds);
        Track(redness, rednessNow, redStep, false, seconds);
    }
    ++frames;
}

void FlashCheck::Track(Channel& channel, const std::vector<float>& levels, double step, bool needsDarkerState,
                       double seconds)
{
    std::size_t count = levels.size();
    std::size_t up = 0;
    std::size_t down = 0;
    // Pixels count toward a change of the screen when they changed since its last change and
    // within the last second: older changes cannot be part of a failing second.
    double since = std::max(channel.screenChangedAt, seconds - 1.0);
    for (std::size_t i = 0; i < count; ++i)
    {
        float level = levels[i];
        float& reference = channel.reference[i];
        signed char& direction = channel.direction[i];
        if (direction == 1 && level > reference)
            reference = level; // still rising: the extreme moves on
        else if (direction == -1 && level < reference)
            reference = level; // still falling
        else if (direction != 1 && level - reference >= step && (!needsDarkerState || reference < darkerBelow))
        {
            direction = 1;
            reference = level;
            channel.lastChange[i] = seconds;
        }
        else if (direction != -1 && reference - level >= step && (!needsDarkerState || level < darkerBelow))
        {
            direction = -1;
            reference = level;
            channel.lastChange[i] = seconds;
        }
        if (channel.lastChange[i] > since)
            (direction > 0 ? up : down) += 1;
    }
    std::size_t needed = static_cast<std::size_t>(std::ceil(areaFraction * static_cast<double>(count)));
    int changed = 0;
    if (up >= needed && up >= down && channel.screenDirection != 1)
        changed = 1;
    else if (down >= needed && channel.screenDirection != -1)
        changed = -1;
    if (changed != 0)
    {
        channel.screenDirection = changed;
        channel.screenChangedAt = seconds;
        channel.changes.push_back(seconds);
    }
}

std::vector<FlashCheck::Window> FlashCheck::WindowsOf(const Channel& channel, bool red) const
{
    std::vector<Window> windows;
    const std::vector<double>& times = channel.changes;
    const int changesAllowed = 2 * flashesAllowed;
    std::size_t first = 0;
    for (std::size_t last = 0; last < times.size(); ++last)
    {
        // Changes less than a second apart share a second (a frame time's rounding aside).
        while (times[last] - times[first] >= 1.0 - 1e-9)
            ++first;
        int changes = static_cast<int>(last - first + 1);
        if (changes <= changesAllowed)
            continue;
        int flashes = changes / 2;
        if (!windows.empty() && times[first] <= windows.back().to && windows.back().red == red)
        {
            windows.back().to = times[last];
            windows.back().flashes = std::max(windows.back().flashes, flashes);
        }
        else
            windows.push_back({times[first], times[last], flashes, red});
    }
    return windows;
}

int FlashCheck::MostFlashesOf(const Channel& channel, double from, double to)
{
    const std::vector<double>& times = channel.changes;
    int most = 0;
    std::size_t first = 0;
    for (std::size_t last = 0; last < times.size(); ++last)
    {
        // The same seconds as WindowsOf counts.
        while (times[last] - times[first] >= 1.0 - 1e-9)
            ++first;
        if (times[last] >= from && times[first] < to)
            most = std::max(most, static_cast<int>(last - first + 1) / 2);
    }
    return most;
}

int FlashCheck::MostFlashes(double from, double to) const
{
    return std::max(MostFlashesOf(luminance, from, to), MostFlashesOf(redness, from, to));
}

std::vector<FlashCheck::Window> FlashCheck::Failures() const
{
    std::vector<Window> windows = WindowsOf(luminance, false);
    std::vector<Window> red = WindowsOf(redness, true);
    windows.insert(windows.end(), red.begin(), red.end());
    std::sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.from < b.from; });
    return windows;
}

std::string FlashCheck::Report() const
{
    std::vector<Window> failures = Failures();
    char line[160];
    std::string report;
    for (const Window& window : failures)
    {
        std::snprintf(line, sizeof line, "%.3f-%.3f s: %d flashes within a second (%s)\n", window.from, window.to,
                      window.flashes, window.red ? "red" : "general");
        report += line;
    }
    if (failures.empty())
    {
        std::snprintf(line, sizeof line, "flash check passed: %d frames, %zu luminance and %zu red changes of the screen\n",
                      frames, luminance.changes.size(), redness.changes.size());
        report = line;
    }
    return report;
}
