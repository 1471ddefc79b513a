// LiveMusic: the music's score as the studio follows it. Reads the score into the model's notes
// (the lanes, key snapping, [ and ]); when the score is saved, renders it again on a thread of its
// own (instruments side by side, below the interface's priority) and hands the new samples to the
// music player, which goes on from the same position in them. A score that does not parse shows
// FILE:LINE in the errors panel and keeps the last good notes and music. The music file in Data/
// is never written here; Bake runs scripts/make-music.sh, which does that, when asked.
// Owns the render and bake threads from construction to destruction: the destructor stops a
// render under way (after the instrument it is on) and waits for a bake to end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Render.h"
#include "Score.h"

class FmodAudio;
struct StudioModel;

// The live music as the panels show it.
struct MusicState
{
    bool rendering = false;
    int stepsDone = 0;            // of the render under way
    int stepsTotal = 0;
    int swaps = 0;                // new music handed to the player so far
    double renderSeconds = 0.0;   // the last render's time, from the save being seen
    double swapJumpMs = 0.0;      // how far the position moved across the last swap
    bool playingRendered = false; // the player plays rendered samples, not Data/'s file
    bool baking = false;
};

class LiveMusic
{
public:
    // rowsPerSecond: the demo's clock, on which the notes are laid. player: the demo's music
    // player, or null (no new music is then heard, the notes still follow the score).
    LiveMusic(std::string scorePath, double rowsPerSecond, FmodAudio* player);
    ~LiveMusic();

    LiveMusic(const LiveMusic&) = delete;
    LiveMusic& operator=(const LiveMusic&) = delete;

    const std::string& ScorePath() const { return scorePath; }
    // Reads the score now; true when it parsed and the model holds its notes.
    bool Load(StudioModel& model);
    // The score was saved: its notes at once, its music in the background.
    void Changed(StudioModel& model);
    // Renders the score as it is now at the lowest priority, nothing heard, only so that the slow
    // instruments are ready when it is first saved. Overtaken by a save.
    void Warm(StudioModel& model);
    // True once the warming render has finished (or was never asked for).
    bool Warmed() const { return !warming; }
    // On the interface's thread, each frame: progress, and a finished render handed to the player
    // and the waveform. True when the model changed (the interface should draw).
    bool Update(StudioModel& model);
    // Bakes the score on disk into Data/'s MP3 with scripts/make-music.sh, in the background;
    // the outcome lands in the model's status.
    void Bake(StudioModel& model);

private:
    void RenderLoop();
    // The score on disk, or nothing with its error in the errors panel.
    std::optional<Synth::Score> Parse(StudioModel& model);
    void TakeNotes(StudioModel& model, const Synth::Score& score) const;

    std::string scorePath;
    double rowsPerSecond;
    FmodAudio* player;

    // Shared with the render thread under lock.
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Synth::Score> wanted; // the newest score to render
    double wantedAt = 0.0;              // when its save was seen
    std::shared_ptr<const std::vector<short>> finished;
    double finishedSeconds = 0.0;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::atomic<int> stepsDone{0};
    std::atomic<int> stepsTotal{0};
    std::atomic<bool> rendering{false};
    std::thread renderer;
    Synth::BusCache buses; // the render thread's: the slow instruments of the last render

    std::thread warmer;
    std::atomic<bool> warming{false};
    std::atomic<bool> stopWarming{false};
    std::unique_ptr<Synth::BusCache> warmed; // under lock: the warmer's, for the render thread to take

    std::thread baker;
    std::atomic<bool> baked{false};
    std::string bakeOutcome; // under lock
    int shownSteps = -1;
};
