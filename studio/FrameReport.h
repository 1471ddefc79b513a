// FrameReport: what one demo frame drawn on the picture thread tells the interface. A value,
// copied across threads; it names the picture's textures but owns none.
#pragma once

#include <string>
#include <vector>

#include "PassTimer.h"

struct TrackValue
{
    std::string name;
    float value;
};

struct FrameReport
{
    unsigned serial = 0;         // the request it answers
    unsigned revision = 0;       // the edits' revision the frame was asked with; it shows them all
    double seconds = -1.0;       // the moment drawn
    float scale = 1.0f;          // of the scene's raster: below 1 a preview
    unsigned windowPicture = 0;  // GL texture names, shared with the interface's context: the
    unsigned framePicture = 0;   // 1024 x 768 window picture and the 1280 x 720 frame
    std::vector<TrackValue> values; // as the frame read them, in reading order
    std::string error;           // what the frame threw, if it did
    double cpuMilliseconds = 0.0;  // the demo's frame on the CPU
    double drawMilliseconds = 0.0; // from the request taken to the picture complete
    double finishedAt = 0.0;     // seconds on SDL's performance counter, when the picture was complete
    std::vector<PassTimer::Pass> passes; // the newest GPU times to arrive; empty if none did
};
