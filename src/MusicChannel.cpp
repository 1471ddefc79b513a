// MusicChannel: SDL pulls audio on its own thread; this decodes on that thread, as much as
// each buffer needs, so a slow frame on the main thread never starves the device.
#include "MusicChannel.h"

#include <algorithm>

#include "MusicStream.h"

int MusicChannel::requestedRate = 0;

namespace
{
    // About 23 ms at 44.1 kHz: short enough for a smooth clock between callbacks.
    constexpr Uint16 bufferFrames = 1024;
    // Room for several MP3 frames' worth of decoded samples per read.
    constexpr size_t decodeBytes = 16384;
    constexpr int bytesPerSample = 2;
}

MusicChannel::MusicChannel(MusicStream& stream)
    : stream(stream), device(0), obtained(), converter(nullptr), decoded(decodeBytes), ended(false),
      stopped(false), streamFrame(0), looping(false), loopInMs(0), loopOutFrame(0), paused(false),
      grainsPlaying(false), grains(nullptr), clock(1, 0)
{
    if (!stream.IsOpen() || SDL_WasInit(SDL_INIT_AUDIO) == 0)
        return;
    // A stream played a second time starts over.
    stream.Seek(0);
    SDL_AudioSpec wanted = {};
    wanted.freq = requestedRate > 0 ? requestedRate : stream.GetRate();
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(stream.GetChannels());
    wanted.samples = bufferFrames;
    wanted.callback = &MusicChannel::Callback;
    wanted.userdata = this;
    // The device may pick its own rate and channel count; the converter adapts the stream to
    // whatever it gave, and the position is counted at the rate it gave.
    SDL_AudioDeviceID opened = SDL_OpenAudioDevice(
        nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (opened == 0)
        return;
    converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(stream.GetChannels()), stream.GetRate(),
                                   obtained.format, obtained.channels, obtained.freq);
    if (converter == nullptr || obtained.freq <= 0 || obtained.channels == 0)
    {
        SDL_CloseAudioDevice(opened);
        return;
    }
    device = opened;
    clock = PlaybackClock(obtained.freq, obtained.samples);
    clock.Seek(0.0, Now());
    // The device opens paused; the first callback comes right after this.
    SDL_PauseAudioDevice(device, 0);
}

MusicChannel::~MusicChannel()
{
    // Closing joins the callback thread, so nothing decodes into the converter after this.
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_FreeAudioStream(converter);
    SDL_FreeAudioStream(grains);
}

void SDLCALL MusicChannel::Callback(void* userData, Uint8* output, int length)
{
    static_cast<MusicChannel*>(userData)->Fill(output, length);
}

double MusicChannel::Now()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void MusicChannel::Fill(Uint8* output, int length)
{
    if (grainsPlaying)
        return FillGrains(output, length);
    double handedAt = Now();
    int filled = 0;
    while (filled < length)
    {
        int got = SDL_AudioStreamGet(converter, output + filled, length - filled);
        if (got > 0)
        {
            filled += got;
            continue;
        }
        if (got < 0 || ended)
            break;
        // A loop's end is cut on its sample: the read stops there and the decoder starts over at
        // the loop's start, so the converter carries the wrap on without a gap.
        size_t frameBytes = static_cast<size_t>(stream.GetChannels()) * bytesPerSample;
        bool wrapAhead = looping && streamFrame < loopOutFrame;
        size_t wanted = decoded.size();
        if (wrapAhead)
            wanted = static_cast<size_t>(std::min<uint64_t>(wanted / frameBytes, loopOutFrame - streamFrame)) * frameBytes;
        size_t bytes = stream.Read(decoded.data(), wanted);
        streamFrame += bytes / frameBytes;
        if (wrapAhead && streamFrame >= loopOutFrame && stream.Seek(loopInMs))
            streamFrame = StreamFrame(loopInMs);
        if (bytes == 0 || SDL_AudioStreamPut(converter, decoded.data(), static_cast<int>(bytes)) != 0)
        {
            // SDL's resampler keeps the last few hundred frames back even through a flush; the
            // silence that follows the music anyway pushes them out. What the converter still
            // holds comes out on the next rounds of this loop.
            ended = true;
            std::fill(decoded.begin(), decoded.end(), 0);
            SDL_AudioStreamPut(converter, decoded.data(), static_cast<int>(decoded.size()));
            SDL_AudioStreamFlush(converter);
        }
    }
    SDL_memset(output + filled, obtained.silence, static_cast<size_t>(length - filled));

    // Silence after the end counts too: the clock runs on past the music.
    uint64_t frames = static_cast<uint64_t>(length) / (static_cast<uint64_t>(obtained.channels) * bytesPerSample);
    std::lock_guard<std::mutex> lock(positionLock);
    clock.Handed(frames, handedAt);
}

void MusicChannel::FillGrains(Uint8* output, int length)
{
    int got = std::max(0, SDL_AudioStreamGet(grains, output, length));
    SDL_memset(output + got, obtained.silence, static_cast<size_t>(length - got));
}

void MusicChannel::DropGrains()
{
    SDL_LockAudioDevice(device);
    grainsPlaying = false;
    if (grains != nullptr)
        SDL_AudioStreamClear(grains);
    SDL_UnlockAudioDevice(device);
}

bool MusicChannel::PlayGrain(const std::vector<short>& samples)
{
    if (device == 0 || !paused || samples.size() % static_cast<size_t>(stream.GetChannels()) != 0)
        return false;
    SDL_LockAudioDevice(device);
    // Made again when new samples changed the music's format.
    if (grains != nullptr && (grainsRate != stream.GetRate() || grainsChannels != stream.GetChannels()))
    {
        SDL_FreeAudioStream(grains);
        grains = nullptr;
    }
    if (grains == nullptr)
    {
        grainsRate = stream.GetRate();
        grainsChannels = stream.GetChannels();
        grains = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(grainsChannels), grainsRate, obtained.format,
                                    obtained.channels, obtained.freq);
    }
    // Each grain begins and ends in silence, so the resampler may be flushed after each.
    bool queued = grains != nullptr &&
                  SDL_AudioStreamPut(grains, samples.data(), static_cast<int>(samples.size() * sizeof(short))) == 0 &&
                  SDL_AudioStreamFlush(grains) == 0;
    grainsPlaying = grainsPlaying || queued;
    SDL_UnlockAudioDevice(device);
    if (queued)
        SDL_PauseAudioDevice(device, 0);
    return queued;
}

double MusicChannel::QueuedGrainSeconds() const
{
    if (device == 0 || grains == nullptr)
        return 0.0;
    SDL_LockAudioDevice(device);
    int bytes = SDL_AudioStreamAvailable(grains);
    SDL_UnlockAudioDevice(device);
    return static_cast<double>(bytes) / (static_cast<double>(obtained.channels) * bytesPerSample * obtained.freq);
}

void MusicChannel::SetPaused(bool pause)
{
    if (device == 0)
        return;
    // Paused again while grains play: they go on.
    if (pause && paused)
        return;
    paused = pause;
    DropGrains();
    if (pause)
    {
        // Frozen from this moment; SDL's paused device plays out what it holds, then silence.
        SDL_PauseAudioDevice(device, 1);
        std::lock_guard<std::mutex> lock(positionLock);
        clock.Pause(Now());
        return;
    }
    {
        // Before the device runs again, so its first buffer counts from the frozen position.
        std::lock_guard<std::mutex> lock(positionLock);
        clock.Resume(Now());
    }
    SDL_PauseAudioDevice(device, 0);
}

void MusicChannel::Stop()
{
    if (device == 0)
        return;
    SDL_LockAudioDevice(device);
    stopped = true;
    ended = true;
    SDL_AudioStreamClear(converter);
    SDL_UnlockAudioDevice(device);
}

uint32_t MusicChannel::GetPosition() const
{
    if (device == 0)
        return 0;
    std::lock_guard<std::mutex> lock(positionLock);
    return static_cast<uint32_t>(static_cast<uint64_t>(clock.PositionMs(Now())));
}

void MusicChannel::SetPosition(uint32_t ms)
{
    if (device == 0)
        return;
    SDL_LockAudioDevice(device);
    SDL_AudioStreamClear(converter);
    // A stopped channel stays silent; a seek the decoder cannot follow is silence from there.
    ended = stopped || !stream.Seek(ms);
    streamFrame = StreamFrame(ms);
    {
        std::lock_guard<std::mutex> lock(positionLock);
        clock.Seek(ms, Now());
    }
    SDL_UnlockAudioDevice(device);
}

uint64_t MusicChannel::StreamFrame(uint32_t ms) const
{
    // As the stream's own seek counts it, so that a seek and the count agree.
    return static_cast<uint64_t>(ms) * static_cast<uint64_t>(stream.GetRate()) / 1000u;
}

void MusicChannel::SetLoop(uint32_t inMs, uint32_t outMs)
{
    if (device == 0 || inMs >= outMs)
        return ClearLoop();
    SDL_LockAudioDevice(device);
    uint32_t heard;
    {
        std::lock_guard<std::mutex> lock(positionLock);
        heard = static_cast<uint32_t>(static_cast<uint64_t>(clock.PositionMs(Now())));
    }
    looping = true;
    loopInMs = inMs;
    loopOutFrame = StreamFrame(outMs);
    bool decoderPast = streamFrame >= loopOutFrame;
    SDL_UnlockAudioDevice(device);
    // The decoder runs ahead of the listener by what the device and converter hold: when it has
    // already passed the new end that the listener has not, both start again from the listener's
    // position so that they wrap together.
    if (decoderPast && heard < outMs)
        SetPosition(heard);
    std::lock_guard<std::mutex> lock(positionLock);
    clock.SetLoop(inMs, outMs);
}

bool MusicChannel::UseSamples(std::shared_ptr<const std::vector<short>> samples, int rate, int channels)
{
    if (device == 0)
        return false;
    SDL_LockAudioDevice(device);
    bool used = stream.UseSamples(std::move(samples), rate, channels);
    if (used && !stopped)
        ended = !stream.SeekFrame(streamFrame);
    SDL_UnlockAudioDevice(device);
    return used;
}

void MusicChannel::ClearLoop()
{
    if (device == 0)
        return;
    SDL_LockAudioDevice(device);
    looping = false;
    SDL_UnlockAudioDevice(device);
    std::lock_guard<std::mutex> lock(positionLock);
    clock.SetLoop(0.0, 0.0);
}
