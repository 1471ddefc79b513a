// StudioModel: everything the panels show and change, in one place. The panels read it
// and act through it (the transport, the view of the time axis, the picture choice); no
// panel reaches into another. Built and owned by the Studio; holds no GL or SDL objects of
// its own beyond the picture textures' names.
#pragma once

#include <string>
#include <vector>

#include "MusicTime.h"
#include "PassTimer.h"
#include "Problems.h"
#include "Sections.h"
#include "Transport.h"
#include "Waveform.h"

struct TrackValue
{
    std::string name;
    float value;
};

// The stretch of rows the time-based panels show; shared, so they zoom together.
struct TimeView
{
    double firstRow;
    double lastRow;
};

struct FrameTiming
{
    std::vector<PassTimer::Pass> passes; // GPU, a frame or two behind
    bool gpuAvailable = false;
    double cpuMilliseconds = 0.0;        // the last demo frame, on the CPU
    double framesPerSecond = 0.0;        // demo frames while playing; 0 until measured
    int demoFrames = 0;                  // how many times the demo has drawn
};

// Where a panel sits in the window, in pixels from the top left.
struct PanelRect
{
    float x, y, width, height;
};

struct StudioModel
{
    StudioModel(Transport& transport, const MusicTime& time) : transport(transport), time(time) {}

    Transport& transport;
    const MusicTime& time;
    Waveform waveform;
    std::vector<Section> sections;
    Problems problems;
    std::vector<TrackValue> values; // as the last demo frame read them, in reading order
    FrameTiming timing;
    TimeView view{0.0, 0.0};

    bool showFrame = false;      // the 1280 x 720 frame rather than the 1024 x 768 window picture
    unsigned windowPicture = 0;  // GL texture names
    unsigned framePicture = 0;
    PanelRect pictureShown{0, 0, 0, 0}; // where the picture panel drew the picture last
    std::string status;          // the last thing the studio did for the user ("wrote ...")
};
