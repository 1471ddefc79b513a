#include "SixteenBitDrawData.h"

#include <algorithm>

void SixteenBitDrawData::AllowLargeLists()
{
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

namespace
{
    bool UsesVtxOffset(const ImDrawList& list)
    {
        for (const ImDrawCmd& command : list.CmdBuffer)
            if (command.VtxOffset != 0)
                return true;
        return false;
    }
}

// The usual frame has no list that large: its data is drawn as it is, with nothing copied.
SixteenBitDrawData::SixteenBitDrawData(const ImDrawData& source) : data(source)
{
    if (std::none_of(source.CmdLists, source.CmdLists + source.CmdListsCount,
                     [](const ImDrawList* list) { return UsesVtxOffset(*list); }))
        return;
    for (int n = 0; n < source.CmdListsCount; ++n)
    {
        if (UsesVtxOffset(*source.CmdLists[n]))
            Cut(*source.CmdLists[n]);
        else
            lists.push_back(source.CmdLists[n]);
    }
    data.CmdLists = lists.data();
    data.CmdListsCount = static_cast<int>(lists.size());
}

// Commands come in runs of one VtxOffset, each run's indices counting from it (runs need not rise:
// channels merged by a splitter interleave them); a piece per run holds the vertices the run uses.
void SixteenBitDrawData::Cut(const ImDrawList& list)
{
    const int count = list.CmdBuffer.Size;
    for (int first = 0; first < count;)
    {
        const unsigned int start = list.CmdBuffer[first].VtxOffset;
        int last = first;
        while (last + 1 < count && list.CmdBuffer[last + 1].VtxOffset == start)
            ++last;

        auto piece = std::make_unique<ImDrawList>(list._Data);
        piece->Flags = list.Flags;
        unsigned int used = 0;
        for (int c = first; c <= last; ++c)
        {
            const ImDrawCmd& original = list.CmdBuffer[c];
            ImDrawCmd command = original;
            command.VtxOffset = 0;
            command.IdxOffset = static_cast<unsigned int>(piece->IdxBuffer.Size);
            for (unsigned int i = 0; i < original.ElemCount; ++i)
            {
                ImDrawIdx index = list.IdxBuffer[static_cast<int>(original.IdxOffset + i)];
                used = std::max(used, static_cast<unsigned int>(index) + 1);
                piece->IdxBuffer.push_back(index);
            }
            piece->CmdBuffer.push_back(command);
        }
        const int size = static_cast<int>(std::min<unsigned int>(used, list.VtxBuffer.Size - start));
        piece->VtxBuffer.resize(size);
        std::copy(list.VtxBuffer.begin() + start, list.VtxBuffer.begin() + start + size, piece->VtxBuffer.begin());
        lists.push_back(piece.get());
        pieces.push_back(std::move(piece));
        first = last + 1;
    }
}
