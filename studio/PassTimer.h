// PassTimer: GPU time of each rendering pass, from GL timestamp queries issued at the
// engine's pass markers. Results are collected a frame or more later, only once GL says
// they are there, so timing never stalls the pipeline. Owns its query objects; without
// timer queries (GL 3.3 or ARB_timer_query) it stays silent and Available() is false.
#pragma once

#include <string>
#include <vector>

#include "GL.h"

class PassTimer
{
public:
    struct Pass
    {
        std::string name;
        double milliseconds;
    };

    // Needs the GL context current.
    PassTimer();
    ~PassTimer();

    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    bool Available() const { return available; }

    // Around one demo frame: listens to the pass markers in between.
    void BeginFrame();
    void EndFrame();

    // Takes in every frame whose results have arrived; call once per interface frame.
    void Collect();
    // The passes of the newest frame whose results have arrived, in drawing order.
    const std::vector<Pass>& Latest() const { return latest; }

private:
    static constexpr int slots = 4;       // frames in flight at most
    static constexpr int maxMarks = 16;   // markers per frame at most
    struct Slot
    {
        GLuint queries[maxMarks];
        const char* names[maxMarks];
        int marks;
        bool pending;
    };

    static void OnMark(const char* pass);
    void Mark(const char* pass);

    bool available;
    Slot ring[slots];
    int writing;
    std::vector<Pass> latest;
};
