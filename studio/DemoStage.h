// DemoStage: the demo as the studio runs it, on the picture thread. Owns the Demo (the same code
// as the demo), three picture slots (the 1024 x 768 window picture that the frame ends on and a
// copy of its 1280 x 720 frame), the GPU pass timer and the reloader of shaders and images.
// Made with the picture thread's GL context current, on the interface's thread before the
// picture thread starts, and released the same way after it stopped; in between only the
// picture thread calls it, except Showing. Construction throws Zemb::Exception like the demo's
// start-up.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FrameReport.h"
#include "Problems.h"
#include "SyncDevice.h"

class Audio;
class FmodAudio;
class Demo;
class PassTimer;
class RenderTarget;
class Reloader;

class DemoStage
{
public:
    DemoStage();
    ~DemoStage();

    DemoStage(const DemoStage&) = delete;
    DemoStage& operator=(const DemoStage&) = delete;

    // The music player, whose every call is safe from any thread (its channel locks).
    Audio& GetAudio();
    // The same player, for the studio's seam that plays music from memory; null if it is another kind.
    FmodAudio* GetPlayer();

    // Draws the demo at the music's position into a picture slot the interface is not showing;
    // returns once the picture is complete. scale below 1 draws the scene's raster smaller.
    FrameReport Draw(unsigned serial, unsigned revision, float scale, const DisplayRequest& display);
    // The interface shows this picture now: it is not drawn over. From the interface's thread.
    void Showing(unsigned windowPicture);

    // The track's keys in the running demo replaced.
    void ReplaceKeys(const std::string& track, const std::vector<TrackKey>& keys);

    struct Reload
    {
        bool changed = false;          // the picture may have changed
        std::vector<Problem> problems; // of that file now; empty when it is good
    };
    // A changed shader or image rebuilt; the last good one keeps running when it fails.
    Reload Apply(const std::string& path);

    bool TimerAvailable() const;

private:
    static constexpr int slots = 3; // one shown, one just finished, one being drawn
    int FreeSlot() const;
    // The slot's picture scaled into its display target, made or remade at the size asked.
    void Scale(int slot, const DisplayRequest& display, FrameReport& report);

    std::unique_ptr<Demo> demo;
    std::unique_ptr<RenderTarget> windows[slots];
    std::unique_ptr<RenderTarget> frames[slots];
    std::unique_ptr<RenderTarget> displays[slots]; // scaled for the interface, remade when its size changes
    std::unique_ptr<PassTimer> passTimer;
    Problems problems;
    std::unique_ptr<Reloader> reloader;
    std::atomic<unsigned> shown; // the window picture's texture the interface shows
    int finished;                // the slot last drawn, -1 before the first
};
