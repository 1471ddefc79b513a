// DemoTracks: the production's facts, written once for the demo, the tools and the studio: the
// music's file and grid, the length, the names of the forty sync tracks and their groups, the
// overlay images with their fades. Plain constants, no platform; a track is read from
// Data/_NAME.track, so a name changed here needs its file renamed too. The score's tempo and the
// scene shader's beat cannot include this header; synth_test holds them to it.
#pragma once

#include <array>
#include <iterator>

namespace DemoTracks
{
    // The music the demo streams, made from the score by scripts/make-music.sh.
    inline constexpr const char* musicFile = "Data/pell00r-wirlow.mp3";

    // The music's grid: 140 BPM, a beat is 8 rows, a bar 4 beats.
    inline constexpr double beatsPerMinute = 140.0;
    inline constexpr int rowsPerBeat = 8;
    inline constexpr int beatsPerBar = 4;
    inline constexpr int rowsPerBar = rowsPerBeat * beatsPerBar;
    inline constexpr double rowsPerSecond = 56.0 / 3.0;
    static_assert(rowsPerSecond == beatsPerMinute * rowsPerBeat / 60.0, "rows follow the beat");

    // The demo stops at 65 s, on row 1213.33: a key after that is never reached.
    inline constexpr double endSeconds = 65.0;
    inline constexpr double endRow = endSeconds * rowsPerSecond;

    inline constexpr double SecondsAtRow(double row) { return row / rowsPerSecond; }
    inline constexpr double RowAtSeconds(double seconds) { return seconds * rowsPerSecond; }

    // The scene part: the effect index, truncated.
    inline constexpr const char* part = "Part";

    // The camera.
    inline constexpr const char* eyeYaw = "EyeYaw";
    inline constexpr const char* eyePitch = "EyePitch";
    inline constexpr const char* eyeRoll = "EyeRoll";
    inline constexpr const char* eyeOffsetZ = "EyeOffsetZ";
    inline constexpr const char* eyeOffsetY = "EyeOffsetY";
    inline constexpr const char* eyeOffsetX = "EyeOffsetX";
    inline constexpr const char* eyeDistance = "EyeDistance";

    // The scene.
    inline constexpr const char* rotationTime = "Rotation Time";
    inline constexpr const char* skyboxMix = "Skybox Mix";
    inline constexpr const char* color = "Color";
    inline constexpr const char* aoFactor = "Ao Factor";
    inline constexpr const char* cutouts = "Cutouts";
    inline constexpr const char* slashes = "Slashes";
    inline constexpr const char* planeDistance = "Plane Distance";
    inline constexpr const char* rotationMix = "Rotation Mix";

    // The overlay images' fades, in drawing order.
    inline constexpr const char* morvaneFade = "Morvane Fade";
    inline constexpr const char* t0mbelFade = "T0mbel Fade";
    inline constexpr const char* pell00rFade = "Pell00r Fade";
    inline constexpr const char* notFade = "Not Fade";
    inline constexpr const char* optimizeFade = "0ptimize Fade";
    inline constexpr const char* atFade = "At Fade";
    inline constexpr const char* functionFade = "Function Fade";
    inline constexpr const char* tjueFade = "Tjue Fade";
    inline constexpr const char* fuckingFade = "Fucking Fade";
    inline constexpr const char* tolvFade = "Tolv Fade";
    inline constexpr const char* kelFade = "Kel Fade";
    inline constexpr const char* vorFade = "Vor Fade";
    inline constexpr const char* anFade = "An Fade";
    inline constexpr const char* dumFade = "Dum Fade";
    inline constexpr const char* butterflyFade = "Butterfly Fade";
    inline constexpr const char* endLogoFade = "End Logo Fade";
    inline constexpr const char* lameFade = "Lame Fade";

    // The post-processing.
    inline constexpr const char* perkProcMix = "PerkProc Mix";
    inline constexpr const char* bloomDry = "Bloom Dry";
    inline constexpr const char* bloomWet = "Bloom Wet";
    inline constexpr const char* distortion = "Distortion";
    inline constexpr const char* distortion2 = "Distortion2";
    inline constexpr const char* flash = "Flash";
    inline constexpr const char* invert = "Invert";

    // The overlay images in drawing order, each with the track that fades it. The demo reads
    // them from Data/; kelvorandum-images writes them there.
    struct OverlayImage
    {
        const char* file; // in Data/
        const char* fade;
    };
    inline constexpr int overlayCount = 17;
    inline constexpr OverlayImage overlays[overlayCount] = {
        {"morvane.png", morvaneFade},   {"t0mbel.png", t0mbelFade}, {"pell00r.png", pell00rFade},
        {"not.png", notFade},           {"0ptimize.png", optimizeFade}, {"at.png", atFade},
        {"function.png", functionFade}, {"tjue.png", tjueFade},     {"fucking.png", fuckingFade},
        {"tolv.png", tolvFade},         {"kel.png", kelFade},       {"vor.png", vorFade},
        {"an.png", anFade},             {"dum.png", dumFade},       {"butterfly.png", butterflyFade},
        {"endlogo.png", endLogoFade},   {"lame.png", lameFade},
    };

    // The tracks by what they move, in the order the studio lists them.
    inline constexpr const char* const cameraTracks[] = {eyeYaw,     eyePitch,   eyeRoll,    eyeOffsetX,
                                                         eyeOffsetY, eyeOffsetZ, eyeDistance};
    inline constexpr const char* const sceneTracks[] = {part,  rotationTime, rotationMix, skyboxMix,    color,
                                                        aoFactor, cutouts,   slashes,     planeDistance};
    inline constexpr std::array<const char*, overlayCount> overlayTracks = [] {
        std::array<const char*, overlayCount> fades{};
        for (int i = 0; i < overlayCount; ++i)
            fades[i] = overlays[i].fade;
        return fades;
    }();
    inline constexpr const char* const postProcessingTracks[] = {perkProcMix, bloomDry, bloomWet, distortion,
                                                                 distortion2, flash,    invert};
    struct TrackGroup
    {
        const char* name;
        const char* const* tracks;
        int count;
    };
    inline constexpr TrackGroup groups[] = {
        {"camera", cameraTracks, static_cast<int>(std::size(cameraTracks))},
        {"scene", sceneTracks, static_cast<int>(std::size(sceneTracks))},
        {"overlays", overlayTracks.data(), overlayCount},
        {"post-processing", postProcessingTracks, static_cast<int>(std::size(postProcessingTracks))},
    };

    inline constexpr int trackCount = 40;
    static_assert(std::size(cameraTracks) + std::size(sceneTracks) + overlayCount + std::size(postProcessingTracks) ==
                      trackCount,
                  "every track in one group");
    // Every track, in the order a frame first asks for them.
    inline constexpr const char* const all[trackCount] = {
        part,          eyeYaw,      eyePitch,     eyeRoll,      eyeOffsetZ,    eyeOffsetY,    eyeOffsetX,
        eyeDistance,   rotationTime, skyboxMix,   color,        aoFactor,      cutouts,       slashes,
        planeDistance, rotationMix, morvaneFade,  t0mbelFade,   pell00rFade,   notFade,       optimizeFade,
        atFade,        functionFade, tjueFade,    fuckingFade,  tolvFade,      kelFade,       vorFade,
        anFade,        dumFade,     butterflyFade, endLogoFade, lameFade,      perkProcMix,   distortion,
        distortion2,   flash,       invert,       bloomDry,     bloomWet,
    };
}
