// The interface's draw data in pieces the OpenGL 2 renderer can draw.
//
// Indices are 16 bits, so one draw list reaches 65,536 vertices at most. A panel that draws more
// (many sparklines, a wide waveform, a big screen) would trip ImGui's assertion and end the
// studio. With ImGuiBackendFlags_RendererHasVtxOffset set, ImGui instead starts counting again
// and marks the commands past each restart with a VtxOffset; the OpenGL 2 renderer shipped with
// ImGui ignores that field. This class cuts every list that uses it into lists whose commands all
// start at vertex 0, which that renderer draws as they are.
#pragma once

#include <memory>
#include <vector>

#include <imgui.h>

class SixteenBitDrawData
{
public:
    // The renderer's flag, set once after the backends' own initialisation.
    static void AllowLargeLists();

    // Borrows from: the lists of data that need no cutting are used as they are.
    explicit SixteenBitDrawData(const ImDrawData& data);
    SixteenBitDrawData(const SixteenBitDrawData&) = delete;
    SixteenBitDrawData& operator=(const SixteenBitDrawData&) = delete;

    ImDrawData* Data() { return &data; }

private:
    void Cut(const ImDrawList& list);

    ImDrawData data;
    std::vector<ImDrawList*> lists;
    std::vector<std::unique_ptr<ImDrawList>> pieces;
};
