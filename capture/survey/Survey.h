// Survey: spans of the production measured for the studio's flash and cost lanes, frame-exact
// through the demo's own code on a HeadlessDemo. A coarse pass draws every fifth frame of 60 a
// second with the scene's raster at half its width and height, timing each whole frame in the
// process's CPU time and running the flash rule over them; the seconds where that pass comes near
// the rule's limit are checked again over every frame. Results leave as SurveyLines, each as soon
// as it is final. Borrows the demo for its lifetime; draws nothing else and writes no files.
#pragma once

#include <csignal>
#include <functional>
#include <vector>

#include "SurveyLine.h"

class HeadlessDemo;

class Survey
{
public:
    static constexpr int framesPerSecond = 60;
    // An odd step, so a picture that alternates every frame still alternates in the coarse pass.
    static constexpr int coarseStep = 5;
    // The scene's raster drawn at this share of each side: flashes cover a quarter of the screen
    // or more, and the ray march that costs most still sees every moment's scene.
    static constexpr float rasterScale = 0.5f;
    // A coarse second with this many flashes is checked again over every frame.
    static constexpr int nearFlashes = 2;

    using Report = std::function<void(const SurveyLine&)>;

    explicit Survey(HeadlessDemo& demo) : demo(demo) {}

    // Measures the spans in order and reports what it found, then a done line. False when
    // stopped (*stop set) or when the demo's timeline ended early.
    bool Run(const std::vector<SurveySpan>& spans, const Report& report, const volatile std::sig_atomic_t* stop);

private:
    // Draws the frame and hands its pixels to check; the whole frame's CPU milliseconds.
    double Draw(int frame, class FlashCheck& check);
    bool Coarse(const SurveySpan& span, std::vector<int>& near, const Report& report,
                const volatile std::sig_atomic_t* stop);
    bool Exact(int from, int to, const Report& report, const volatile std::sig_atomic_t* stop);

    HeadlessDemo& demo;
    bool ended = false;
};
