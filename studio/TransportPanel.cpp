// Transport panel: the buttons for what the keys do, the time in seconds, bar:beat and
// row, the loop and the picture choice, and the studio's last message.
#include <string>

#include "Panels.h"

namespace
{
    // Draws one transport button, shows its tip as a tooltip while the mouse is over it, and ends
    // with SameLine so the next widget stays on the same row. Because the last button also calls
    // SameLine, the time text that follows sits on the button row, and the checkbox follows the
    // loop buttons.
    bool Button(const char* label, const char* tip)
    {
        bool pressed = ImGui::Button(label);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", tip);
        ImGui::SameLine();
        return pressed;
    }
}

void DrawTransportPanel(StudioModel& model, const PanelRect& rect)
{
    if (BeginPanel("Transport", rect, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar))
    {
        Transport& transport = model.transport;
        if (Button("|<", "Home"))
            transport.Home();
        if (Button("<<", "One bar back (Shift+Left)"))
            transport.StepBars(-1);
        if (Button("<", "One beat back (Left)"))
            transport.StepBeats(-1);
        if (Button(",", "One frame back (comma)"))
            transport.StepFrames(-1);
        // The label reads Pause while either the transport plays or the shuttle moves, yet the
        // press goes to the shuttle's TogglePlay rather than to the transport. The trailing space
        // gives Play the same five characters as Pause.
        if (Button(transport.IsPlaying() || model.shuttle.Moving() ? "Pause" : "Play ",
                   "Play or pause (Space)"))
            model.shuttle.TogglePlay();
        if (Button(".", "One frame on (period)"))
            transport.StepFrames(1);
        if (Button(">", "One beat on (Right)"))
            transport.StepBeats(1);
        if (Button(">>", "One bar on (Shift+Right)"))
            transport.StepBars(1);
        if (Button(">|", "End"))
            transport.End();

        // Read once, so seconds, bar:beat and row all describe the same playhead.
        double rows = transport.Rows();
        ImGui::Text("  %s   %s   %s", model.time.SecondsText(rows).c_str(), MusicTime::BarBeatText(rows).c_str(),
                    MusicTime::RowText(rows).c_str());
        if (model.shuttle.Moving())
        {
            ImGui::SameLine();
            ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "  shuttle %gx (J K L), silent",
                               model.shuttle.Speed());
        }

        // A new row starts here: the text before it is not followed by SameLine.
        if (Button("Loop in", "Loop starts at the playhead (I)"))
            transport.SetLoopIn();
        if (Button("Loop out", "Loop ends at the playhead (O)"))
            transport.SetLoopOut();
        // The checkbox flips this local copy and returns true when clicked; ToggleLoop then flips
        // the transport's own flag, so the transport keeps the only stored state and the two
        // agree.
        bool looping = transport.IsLooping();
        if (ImGui::Checkbox("Loop (R)", &looping))
            transport.ToggleLoop();
        ImGui::SameLine();
        ImGui::TextDisabled("%s - %s", MusicTime::BarBeatText(transport.LoopIn()).c_str(),
                            MusicTime::BarBeatText(transport.LoopOut()).c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted("   Picture:");
        ImGui::SameLine();
        // Each radio button is lit from showFrame, and a click sets showFrame to that button's
        // value.
        if (ImGui::RadioButton("window 1024 x 768", !model.showFrame))
            model.showFrame = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("frame 1280 x 720 (P)", model.showFrame))
            model.showFrame = true;
        // The size pictures are drawn at while things move; full size when still.
        ImGui::SameLine();
        ImGui::TextUnformatted("   Preview:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90.0f);
        if (ImGui::BeginCombo("##preview", PreviewScale::Name(model.preview.choice)))
        {
            for (PreviewScale::Choice choice : {PreviewScale::Choice::automatic, PreviewScale::Choice::full,
                                                PreviewScale::Choice::halfArea, PreviewScale::Choice::quarterArea})
                if (ImGui::Selectable(PreviewScale::Name(choice), choice == model.preview.choice))
                    model.preview.choice = choice;
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        // The scale the timing reports, shown beside the chosen setting.
        ImGui::TextDisabled("drawn at %s", PreviewScale::Name(model.timing.scale).c_str());
        if (!model.status.empty())
        {
            ImGui::SameLine();
            ImGui::TextDisabled("   %s", model.status.c_str());
        }
    }
    // Called outside the if, so it runs on both outcomes of BeginPanel.
    ImGui::End();
}
