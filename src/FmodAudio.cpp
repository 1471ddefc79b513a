// FmodAudio: the music player on our sound system; the channel carries the position.
#include "FmodAudio.h"

#include <string>

#include "Zemb/Exception.h"

#include "AssetFile.h"
#include "MusicChannel.h"
#include "SoundSystem.h"

FmodAudio::FmodAudio() : system(new SoundSystem()), channel(nullptr), sound(nullptr), playing(false)
{
    // Newer and older libraries are refused alike.
    if (system->GetVersion() != SoundSystem::requiredVersion)
        ZEMB_THROW("Incorrect version of FMOD");
}

FmodAudio::~FmodAudio() = default;

void FmodAudio::PlayStream(const Zemb::String& fileName)
{
    // The run goes on without music, on its clock; a copy without its music must still say so.
    const char* path = fileName.CStr() != nullptr ? fileName.CStr() : "";
    std::string problem;
    sound = system->CreateStream(path, problem);
    if (sound == nullptr)
        AssetFile::Report(path, problem + "; playing without music");
    channel = system->PlaySound(sound);
    playing = true;
}

void FmodAudio::Update() { system->Update(); }

void FmodAudio::Pause()
{
    if (channel == nullptr)
        return;
    channel->SetPaused(true);
    playing = false;
}

void FmodAudio::Resume()
{
    if (channel == nullptr)
        return;
    channel->SetPaused(false);
    playing = true;
}

void FmodAudio::Stop()
{
    if (channel != nullptr)
        channel->Stop();
}

bool FmodAudio::HasChannel() { return channel != nullptr; }

bool FmodAudio::IsPlaying() { return playing; }

double FmodAudio::GetPosition()
{
    if (channel == nullptr)
        return 0.0;
    return channel->GetPosition() / 1000.0;
}

namespace
{
    // seconds x 1000, truncated toward zero, in the low 32 bits. The conversion of a value out
    // of the 64-bit range is undefined; such a time has no meaningful position anyway, so it
    // goes to 0.
    uint32_t Milliseconds(double seconds)
    {
        double ms = seconds * 1000.0;
        int64_t whole = (ms > -9.2e18 && ms < 9.2e18) ? static_cast<int64_t>(ms) : 0;
        return static_cast<uint32_t>(static_cast<uint64_t>(whole));
    }
}

void FmodAudio::SetPosition(double seconds)
{
    if (channel == nullptr)
        return;
    channel->SetPosition(Milliseconds(seconds));
}

bool FmodAudio::UseSamples(std::shared_ptr<const std::vector<short>> samples, int rate, int channels)
{
    return channel != nullptr && channel->UseSamples(std::move(samples), rate, channels);
}

bool FmodAudio::PlayGrain(const std::vector<short>& samples)
{
    return channel != nullptr && channel->PlayGrain(samples);
}

double FmodAudio::QueuedGrainSeconds() const
{
    return channel != nullptr ? channel->QueuedGrainSeconds() : 0.0;
}

void FmodAudio::SetLoop(double inSeconds, double outSeconds)
{
    if (channel == nullptr)
        return;
    if (!(outSeconds > inSeconds) || inSeconds < 0.0)
        channel->ClearLoop();
    else
        channel->SetLoop(Milliseconds(inSeconds), Milliseconds(outSeconds));
}
