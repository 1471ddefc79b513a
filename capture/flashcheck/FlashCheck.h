// FlashCheck: the broadcast rule for viewers with photosensitive epilepsy, applied to a
// sequence of frames. A flash is a pair of opposing changes in relative luminance of at least
// 0.1 where the darker state is below 0.8, over at least a quarter of the screen; a red flash
// is the same for saturated red. More than three flashes of either kind within any one second
// fails. Platform-free: frames come in as 8-bit sRGB pixels; nothing is drawn or read here.
//
// How it counts: every pixel remembers the level of its last change (the extreme it reached
// since). A pixel changes when it moves far enough from there, in either direction; a frame in
// which a quarter of the screen changes the same way, opposite to the screen's last change, is
// a change of the screen. Two changes make a flash, so more than six changes within a second
// fail.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class FlashCheck
{
public:
    // bytesPerPixel 3 (RGB) or 4 (RGBA, alpha ignored); rows in any order.
    FlashCheck(int width, int height, int bytesPerPixel);

    // The next frame, shown at `seconds`.
    void AddFrame(const unsigned char* pixels, double seconds);

    struct Window
    {
        double from, to;  // the second in which too many changes fell: first and last change
        int flashes;      // changes / 2 within it
        bool red;         // a red flash rather than a general one
    };
    // Every one-second stretch with more than three flashes; overlapping stretches of one kind
    // are merged into one window.
    std::vector<Window> Failures() const;
    bool Passed() const { return Failures().empty(); }
    // The most flashes of either kind within any one second that reaches into [from, to): how
    // near those moments come to failing, for a survey that looks closer where they come near.
    int MostFlashes(double from, double to) const;
    // One line per failing window, "FROM-TO s: N flashes (general|red)", or a line saying it passed.
    std::string Report() const;

    int FrameCount() const { return frames; }

    static constexpr double luminanceStep = 0.1;
    static constexpr double darkerBelow = 0.8;
    static constexpr double areaFraction = 0.25;
    static constexpr int flashesAllowed = 3;

private:
    struct Channel
    {
        std::vector<float> reference; // per pixel: the level of its last change, or its extreme since
        std::vector<signed char> direction; // per pixel: +1 up, -1 down, 0 not yet changed
        std::vector<double> lastChange;     // per pixel: when it last changed, or -1
        int screenDirection = 0;
        double screenChangedAt = -1.0;
        std::vector<double> changes; // times of the screen's changes
    };

    void Track(Channel& channel, const std::vector<float>& levels, double step, bool needsDarkerState,
               double seconds);
    std::vector<Window> WindowsOf(const Channel& channel, bool red) const;
    static int MostFlashesOf(const Channel& channel, double from, double to);

    int width;
    int height;
    int bytesPerPixel;
    int frames;
    Channel luminance;
    Channel redness;
    std::vector<float> luminanceNow;
    std::vector<float> rednessNow;
};
