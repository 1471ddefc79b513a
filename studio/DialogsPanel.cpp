// Dialogs: the studio's modal questions. Unsaved edits are never dropped without asking:
// quitting asks to save, discard or stay; a source changed on disk under unsaved edits asks
// which to keep. A marker's name is asked for when one is added or renamed. Enter takes the
// first answer, Escape the one that changes nothing. A dialog only sets the model's answer;
// the studio acts on it.
#include <cstring>

#include "Panels.h"

namespace
{
    // The panel's own state: which question's popup is open, and the name being typed.
    struct DialogsState
    {
        Question opened = Question::none;
        char name[128] = {};
    };
    DialogsState state;

    const char* TitleOf(Question question)
    {
        switch (question)
        {
        case Question::quit:
            return "Unsaved edits";
        case Question::reload:
            return "The source changed on disk";
        case Question::addMarker:
            return "Add a marker";
        case Question::renameMarker:
            return "Rename the marker";
        case Question::none:
            break;
        }
        return "";
    }

    // Enter and Escape, wherever the dialog's keyboard is (a text field lets go of it on either).
    bool Confirmed()
    {
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    }
    bool Cancelled()
    {
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    }

    void Answered(StudioModel& model)
    {
        model.question = Question::none;
        ImGui::CloseCurrentPopup();
    }

    void AskQuit(StudioModel& model)
    {
        ImGui::Text("%s has edits that are not saved.", model.edits.SourcePath().c_str());
        if (ImGui::Button("Save and quit") || Confirmed())
        {
            std::string why;
            if (model.edits.Save(why))
                model.quitAnswered = true;
            else
                model.status = "could not save: " + why;
            Answered(model);
        }
        ImGui::SameLine();
        if (ImGui::Button("Quit without saving"))
        {
            model.quitAnswered = true;
            Answered(model);
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || Cancelled())
            Answered(model);
    }

    void AskReload(StudioModel& model)
    {
        ImGui::Text("%s was changed by another program,\nwhile the studio holds edits that are not saved.",
                    model.edits.SourcePath().c_str());
        if (ImGui::Button("Keep my edits") || Confirmed() || Cancelled())
        {
            model.status = "kept the studio's edits; saving writes them over the file's new version";
            Answered(model);
        }
        ImGui::SameLine();
        if (ImGui::Button("Load the file, drop my edits"))
        {
            model.reloadAnswered = true;
            Answered(model);
        }
    }

    void AskName(StudioModel& model)
    {
        ImGui::Text("At %s", Choreography::BarBeat(static_cast<std::int32_t>(model.markerRow)).c_str());
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        bool entered = ImGui::InputText("Name", state.name, sizeof state.name, ImGuiInputTextFlags_EnterReturnsTrue);
        if (ImGui::Button("OK") || entered || Confirmed())
        {
            std::int32_t row = static_cast<std::int32_t>(model.markerRow);
            if (model.question == Question::addMarker)
                model.Edit(Choreography::AddSection(row, state.name));
            else
                model.Edit(Choreography::RenameSection(row, model.markerName, state.name));
            Answered(model);
            return;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || Cancelled())
            Answered(model);
    }
}

void DrawDialogs(StudioModel& model)
{
    if (model.question == Question::none)
    {
        state.opened = Question::none;
        return;
    }
    const char* title = TitleOf(model.question);
    if (state.opened != model.question)
    {
        ImGui::OpenPopup(title);
        state.opened = model.question;
        std::strncpy(state.name, model.markerName.c_str(), sizeof state.name - 1);
        state.name[sizeof state.name - 1] = '\0';
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        if (model.question == Question::quit)
            AskQuit(model);
        else if (model.question == Question::reload)
            AskReload(model);
        else
            AskName(model);
        ImGui::EndPopup();
    }
}
