// LiveMusic: parsing on the interface thread (a score is a few kilobytes and parses in a
// millisecond), rendering on its own thread, the swap under the audio device's lock.
#include "LiveMusic.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "DataFolder.h"
#include "FmodAudio.h"
#include "Render.h"
#include "StudioModel.h"
#include "Wav.h"

#include "Zemb/Exception.h"
#include "SecondsNow.h"

namespace
{
    // Five-millisecond buckets, 200 to each second of music.
    constexpr double waveformBucketSeconds = 0.005;
    // Below the interface, level with the picture thread: the studio stays responsive while the
    // music renders, and the render is not starved by pictures while the music plays.
    constexpr int renderNice = 3;
    // The warming render takes only what nothing else wants.
    constexpr int warmNice = 19;
    // Relative, so it is looked up from the folder the studio was started in.
    const char* const bakeScript = "scripts/make-music.sh";

    // The last line a command printed, for the status line.
    std::string LastLine(const std::string& text)
    {
        // Trailing newlines are skipped: for "a\nb\n\n" end is 2, start is 1, and the result is
        // "b"; text that is empty or only newlines gives "".
        std::size_t end = text.find_last_not_of('\n');
        if (end == std::string::npos)
            return "";
        std::size_t start = text.find_last_of('\n', end);
        return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    }
}

LiveMusic::LiveMusic(std::string scorePath, double rowsPerSecond, FmodAudio* player)
    : scorePath(std::move(scorePath)), rowsPerSecond(rowsPerSecond), player(player)
{
    // The render thread only sleeps on wake until Changed hands it a score.
    renderer = std::thread([this] { RenderLoop(); });
}

LiveMusic::~LiveMusic()
{
    {
        // stopping is set under lock so the waiting loop sees it, and cancel makes a render under
        // way return early.
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        cancel = true;
    }
    wake.notify_all();
    // The warmer is stopped and joined before the renderer; the bake is not cancelled, so the
    // destructor waits for the script to end.
    stopWarming = true;
    if (warmer.joinable())
        warmer.join();
    renderer.join();
    if (baker.joinable())
        baker.join();
}

std::optional<Synth::Score> LiveMusic::Parse(StudioModel& model)
{
    try
    {
        // Only Zemb::Exception is turned into a problem; success clears any earlier problem for
        // this score.
        Synth::Score score = Synth::LoadScore(scorePath);
        model.problems.Clear(scorePath);
        return score;
    }
    catch (const Zemb::Exception& error)
    {
        model.problems.Set(scorePath, {Problem{scorePath, error.GetLine(), error.GetMessage().CStr()}});
        return std::nullopt;
    }
}

void LiveMusic::TakeNotes(StudioModel& model, const Synth::Score& score) const
{
    // The fresh notes take their choices from the previous ones, so choices made in the studio
    // survive each reparse.
    ScoreNotes notes(score, rowsPerSecond);
    if (!model.score.Empty())
        notes.TakeChoicesFrom(model.score);
    model.score = std::move(notes);
}

bool LiveMusic::Load(StudioModel& model)
{
    // A studio without the music's score (an installed one, say) simply has no lanes.
    if (model.score.Empty() && !std::filesystem::exists(scorePath))
        return false;
    std::optional<Synth::Score> score = Parse(model);
    if (score)
        TakeNotes(model, *score);
    return score.has_value();
}

void LiveMusic::Changed(StudioModel& model)
{
    // Taken before parsing, so renderSeconds counts the parse as well as the render.
    double seen = SecondsNow();
    std::optional<Synth::Score> score = Parse(model);
    if (!score)
        return;
    TakeNotes(model, *score);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Only the newest score waits: saves made while a render runs replace each other, and just
        // the last is rendered.
        wanted = std::move(score);
        wantedAt = seen;
        // A newer save overtakes a render under way, and the warming one.
        cancel = true;
        stopWarming = true;
    }
    wake.notify_all();
}

void LiveMusic::Warm(StudioModel& model)
{
    std::optional<Synth::Score> score = Parse(model);
    // warmer is joined only in the destructor, so after one warming it stays joinable and later
    // calls do nothing: the score is warmed at most once.
    if (!score || warming || warmer.joinable())
        return;
    warming = true;
    warmer = std::thread([this, score = std::move(*score)] {
        // A nice value per thread, by its kernel thread id, so the rest of the process keeps its
        // priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), warmNice);
        auto cache = std::make_unique<Synth::BusCache>();
        Synth::RenderOptions options;
        options.threads = std::max(2u, std::thread::hardware_concurrency());
        options.cancel = &stopWarming;
        options.cache = cache.get();
        // A cancelled render comes back empty, so only a finished cache is offered to the render
        // thread.
        if (Synth::Render(score, nullptr, options).Length() > 0)
        {
            std::lock_guard<std::mutex> hold(lock);
            warmed = std::move(cache);
        }
        // Cleared only after the cache is handed over, so Warmed turns true once warmed is set or
        // the warming was overtaken.
        warming = false;
    });
}

void LiveMusic::RenderLoop()
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), renderNice);
    for (;;)
    {
        Synth::Score score;
        double seenAt = 0.0;
        {
            std::unique_lock<std::mutex> hold(lock);
            // stopping wins over a score still waiting.
            wake.wait(hold, [this] { return stopping || wanted.has_value(); });
            if (stopping)
                return;
            score = std::move(*wanted);
            wanted.reset();
            seenAt = wantedAt;
            // Cleared under lock as the score is taken: a save after this point cancels this
            // render, one before it was already taken.
            cancel = false;
            // buses belongs to this thread, so the warmer's cache is moved in here, between
            // renders.
            if (warmed)
            {
                buses = std::move(*warmed);
                warmed.reset();
            }
        }
        rendering = true;
        stepsDone = 0;
        Synth::RenderOptions options;
        options.threads = std::max(2u, std::thread::hardware_concurrency());
        options.cancel = &cancel;
        options.cache = &buses;
        // Called from the render; the atomics let Update read progress without the lock.
        options.progress = [this](int done, int total) {
            stepsDone = done;
            stepsTotal = total;
        };
        Synth::Stereo song = Synth::Render(score, nullptr, options);
        rendering = false;
        if (song.Length() == 0)
            continue; // overtaken, or stopping
        // A const shared buffer, so the player and model.heard can hold the same samples.
        auto samples = std::make_shared<const std::vector<short>>(Synth::Interleaved16(song));
        std::lock_guard<std::mutex> hold(lock);
        // A result Update has not taken yet is replaced by the newer one.
        finished = std::move(samples);
        finishedSeconds = SecondsNow() - seenAt;
    }
}

bool LiveMusic::Update(StudioModel& model)
{
    MusicState& state = model.music;
    bool changed = false;
    int steps = stepsDone;
    // Progress is copied only when rendering starts or stops or a step passes, so an idle frame
    // reports no change.
    if (state.rendering != rendering || (rendering && steps != shownSteps))
    {
        state.rendering = rendering;
        state.stepsDone = steps;
        state.stepsTotal = stepsTotal;
        shownSteps = steps;
        changed = true;
    }
    std::shared_ptr<const std::vector<short>> samples;
    std::string outcome;
    {
        std::lock_guard<std::mutex> hold(lock);
        samples = std::move(finished);
        finished.reset();
        if (baked)
        {
            outcome = bakeOutcome;
            baked = false;
        }
    }
    // bakeOutcome always begins "baked:" or "baking failed:", so a non-empty outcome means the
    // bake thread has set baked and is ending, and join here does not wait long.
    if (!outcome.empty())
    {
        state.baking = false;
        model.status = outcome;
        baker.join();
        changed = true;
    }
    if (!samples)
        return changed;

    // The position read around the swap gives the jump: 12.000 s before and 12.004 s after shows 4
    // ms.
    double before = player ? player->GetPosition() : 0.0;
    bool heard = player && player->UseSamples(samples, Synth::sampleRate, 2);
    double after = player ? player->GetPosition() : 0.0;
    state.swapJumpMs = (after - before) * 1000.0;
    // Stays true once any swap was heard.
    state.playingRendered = state.playingRendered || heard;
    state.renderSeconds = finishedSeconds;
    ++state.swaps;
    model.heard = DecodedMusic{samples, Synth::sampleRate, 2};
    model.waveform = Waveform::FromMusic(model.heard, waveformBucketSeconds);
    char text[160];
    std::snprintf(text, sizeof text, heard ? "new music playing (%.1f s from the save)"
                                           : "new music rendered (%.1f s), but there is no music channel to play it",
                  finishedSeconds);
    model.status = text;
    return true;
}

void LiveMusic::Bake(StudioModel& model)
{
    // One bake at a time; the flag is cleared only when Update takes the outcome.
    if (model.music.baking)
        return;
    if (!std::filesystem::exists(bakeScript))
    {
        model.status = std::string("cannot bake the music: no ") + bakeScript + " here (start the studio in the repository)";
        return;
    }
    // A score with a problem in the errors panel is not baked.
    if (model.problems.Of(scorePath) != nullptr)
    {
        model.status = "cannot bake the music: " + scorePath + " does not parse";
        return;
    }
    model.music.baking = true;
    model.status = "baking the music into Data/ with " + std::string(bakeScript) + "...";
    // make-music.sh builds the synthesiser in the folder this program was started from.
    std::string command = std::string(bakeScript) + " '" + DataFolder::ProgramFolder() + "' 2>&1";
    baker = std::thread([this, command] {
        std::string output;
        int status = -1;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
                output += buffer;
            // pclose gives the wait status: 0 only when the script exited with 0; -1 stays when
            // the pipe could not open.
            status = pclose(pipe);
        }
        // make-music.sh ends with its report's table; what it wrote is the line before it.
        std::size_t wrote = output.find("make-music: wrote");
        // The "make-music: wrote" line up to its newline, otherwise the output's last line.
        std::string said = wrote != std::string::npos ? output.substr(wrote, output.find('\n', wrote) - wrote) : LastLine(output);
        std::lock_guard<std::mutex> hold(lock);
        bakeOutcome = status == 0 ? "baked: " + said : "baking failed: " + (said.empty() ? std::string("make-music.sh did not run") : said);
        baked = true;
    });
}
