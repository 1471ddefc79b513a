// LaneState: what the flash and cost lanes under the timeline show, as the lanes' survey
// (LaneSurvey) last heard it from its worker. One entry a second of the production for the flash
// rule, one a sampled moment for the cost; a value whose moment an edit changed is kept, marked
// stale, until it is measured again. Plain data in the StudioModel; no GL, no SDL.
#pragma once

#include <string>
#include <vector>

struct LaneSecond
{
    enum class Verdict
    {
        unknown, // not measured yet
        passes,
        near,    // every fifth frame came near the limit: every frame is being checked
        fails,
    };
    Verdict verdict = Verdict::unknown;
    int flashes = 0;
    bool exact = false; // from every frame, not every fifth
    bool stale = false; // an edit changed it since it was measured
};

struct LaneState
{
    bool shown = false;              // the studio surveys the production
    std::vector<LaneSecond> seconds; // from 0 s, one a second
    double costRate = 12.0;          // cost samples a second
    std::vector<float> cost;         // CPU milliseconds of the whole frame; below 0 not measured
    std::vector<bool> costStale;
    std::string message;             // the survey's state in words ("measuring 12 s", why it stopped)
    bool failed = false;             // the message says why the survey could not go on
};
