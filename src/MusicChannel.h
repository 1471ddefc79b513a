// MusicChannel: one music stream playing on the audio device. Owns the SDL audio device
// and its format converter from construction to destruction; plays a MusicStream that it
// does not own and that must outlive it. No device leaves the channel closed; nothing throws.
// The studio can swap what it plays for samples in memory (UseSamples) and play short grains while
// paused (PlayGrain); the demo does neither.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "PlaybackClock.h"

class MusicStream;

class MusicChannel
{
public:
    // Opens the default output device and starts playing stream from its beginning at once.
    explicit MusicChannel(MusicStream& stream);
    ~MusicChannel();

    MusicChannel(const MusicChannel&) = delete;
    MusicChannel& operator=(const MusicChannel&) = delete;

    // False when no output device could be opened; a closed channel plays nothing.
    bool IsOpen() const { return device != 0; }
    // Pausing halts playback and the position with it.
    void SetPaused(bool paused);
    // Ends the music; the device goes on playing silence, so the position keeps running.
    void Stop();
    // Milliseconds of the stream the listener has heard, low 32 bits: what was handed to the
    // device less what it still holds, running smoothly between buffers; frozen while paused,
    // exactly the new position right after a seek. Past the end of the music it keeps
    // counting the silence that follows, in real time.
    uint32_t GetPosition() const;
    // Playback continues from ms milliseconds; past the end of the music that is silence.
    void SetPosition(uint32_t ms);
    // From now on, the music that reaches outMs from before it goes on at inMs: the decoder
    // wraps on that very sample and the position wraps with it. A position past outMs plays on
    // until a seek brings it before. Ignored unless inMs < outMs.
    void SetLoop(uint32_t inMs, uint32_t outMs);
    void ClearLoop();
    // The music goes on from the same frame in these samples (see MusicStream::UseSamples): the
    // position does not move, and what the device already holds of the old music, a few
    // milliseconds, is heard first. False for a closed channel or samples of another format.
    bool UseSamples(std::shared_ptr<const std::vector<short>> samples, int rate, int channels);
    // While paused: these samples (16-bit, interleaved, at the stream's rate and channels) are
    // heard after what is left of the grains before them; the position stays frozen and the
    // music waits where it was. Playing again, or pausing again, drops what is left. False for a
    // closed channel, while playing, or for samples of another format.
    bool PlayGrain(const std::vector<short>& samples);
    // Seconds of grains not yet handed to the device.
    double QueuedGrainSeconds() const;
    // The sample rate the device was actually opened with.
    int GetDeviceRate() const { return obtained.freq; }
    // The device buffer SDL actually gave, in frames: what the device holds unheard.
    int GetDeviceBufferFrames() const { return obtained.samples; }

    // The sample rate asked of the device; 0 asks for the stream's own rate. For tests that
    // need a device whose rate differs from the file's.
    static int requestedRate;

private:
    static void SDLCALL Callback(void* userData, Uint8* output, int length);
    void Fill(Uint8* output, int length);
    // Paused with grains to play: the device runs on them, the music and the clock stand.
    void FillGrains(Uint8* output, int length);
    void DropGrains();
    // The stream's frame at ms milliseconds.
    uint64_t StreamFrame(uint32_t ms) const;
    static double Now();

    MusicStream& stream;
    SDL_AudioDeviceID device;
    SDL_AudioSpec obtained;
    SDL_AudioStream* converter;

    // Decoder-side state: touched by the callback thread, and by the main thread only while it
    // holds the device lock.
    std::vector<unsigned char> decoded;
    bool ended;
    bool stopped;
    uint64_t streamFrame; // the stream's next frame to decode
    bool looping;
    uint32_t loopInMs;
    uint64_t loopOutFrame; // the first frame not played before the wrap
    bool paused;               // as last set; pausing, playing and grains come from one thread
    bool grainsPlaying;        // paused, the device running for grains
    SDL_AudioStream* grains;   // their converter, made at the first grain
    int grainsRate = 0;        // the format it converts from
    int grainsChannels = 0;

    // The position, shared with the main thread under positionLock.
    mutable std::mutex positionLock;
    mutable PlaybackClock clock;
};
