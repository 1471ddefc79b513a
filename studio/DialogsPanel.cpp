// Dialogs: the studio's modal questions. Unsaved edits are never dropped without asking:
// quitting asks to save, discard or stay; a source changed on disk under unsaved edits asks
// which to keep; a save that would write over a file the studio never read asks what to do
// instead; edits journaled by a studio that did not end well are offered back. A marker's name
// is asked for when one is added or renamed. Enter takes a dialog's first answer; Escape the
// one that loses nothing (Cancel, Keep my edits), and does nothing where there is none. A
// dialog only sets the model's answer; the studio acts on it.
#include <cstring>

#include "Panels.h"

namespace
{
    const char* TitleOf(Question question)
    {
        switch (question)
        {
        case Question::quit:
            return "Unsaved edits";
        case Question::reload:
            return "The source changed on disk";
        case Question::saveConflict:
            return "Not saved: the files changed on disk";
        case Question::restore:
            return "Unsaved edits were kept";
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

    // A button that hands the studio this answer; byKey stands for Enter or Escape.
    void AnswerButton(StudioModel& model, const char* label, Answer answer, bool byKey = false)
    {
        if (ImGui::Button(label) || byKey)
        {
            model.answer = answer;
            Answered(model);
        }
    }

    const char* const loadFromDiskLabel = "Load the file on disk (my edits stay in the undo history)";

    void AskQuit(StudioModel& model)
    {
        ImGui::Text("%s has edits that are not saved.", model.edits.SourcePath().c_str());
        if (ImGui::Button("Save and quit") || Confirmed())
        {
            std::string why;
            EditSession::SaveResult result = model.edits.Save(why);
            if (result == EditSession::SaveResult::saved)
                model.quitAnswered = true;
            else
                model.status = "not saved: " + why;
            Answered(model);
            if (result == EditSession::SaveResult::conflict)
                model.question = Question::saveConflict;
        }
        ImGui::SameLine();
        if (ImGui::Button("Quit without saving"))
        {
            std::string why;
            if (!model.edits.DiscardJournal(why))
                model.status = why;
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
        AnswerButton(model, loadFromDiskLabel, Answer::loadFromDisk, Confirmed());
        ImGui::SameLine();
        if (ImGui::Button("Keep my edits") || Cancelled())
        {
            model.status = "kept the studio's edits; a save will ask before it writes over the file's new version";
            Answered(model);
        }
    }

    void AskSaveConflict(StudioModel& model)
    {
        ImGui::Text("Nothing was written. Since the studio read them:");
        for (const std::string& conflict : model.edits.Conflicts())
            ImGui::BulletText("%s", conflict.c_str());
        ImGui::Text("The studio's edits are kept.");
        AnswerButton(model, loadFromDiskLabel, Answer::loadFromDisk, Confirmed());
        AnswerButton(model, "Save mine beside it as a separate file", Answer::saveBeside);
        ImGui::SameLine();
        AnswerButton(model, "Overwrite", Answer::overwrite);
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || Cancelled())
        {
            model.status = "not saved: the files on disk changed; the studio keeps its edits";
            Answered(model);
        }
    }

    void AskRestore(StudioModel& model)
    {
        ImGui::Text("The studio did not end well last time, and kept its unsaved edits of\n%s in %s.",
                    model.edits.SourcePath().c_str(), model.edits.Journal().Path().c_str());
        AnswerButton(model, "Restore them", Answer::restore, Confirmed());
        ImGui::SameLine();
        AnswerButton(model, "Discard them", Answer::discard);
    }

    void AskName(StudioModel& model)
    {
        ImGui::Text("At %s", Choreography::BarBeat(static_cast<std::int32_t>(model.markerRow)).c_str());
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        bool entered = ImGui::InputText("Name", model.dialogs.name, sizeof model.dialogs.name, ImGuiInputTextFlags_EnterReturnsTrue);
        if (ImGui::Button("OK") || entered || Confirmed())
        {
            std::int32_t row = static_cast<std::int32_t>(model.markerRow);
            if (model.question == Question::addMarker)
                model.Edit(Choreography::AddSection(row, model.dialogs.name));
            else
                model.Edit(Choreography::RenameSection(row, model.markerName, model.dialogs.name));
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
        model.dialogs.opened = Question::none;
        return;
    }
    const char* title = TitleOf(model.question);
    if (model.dialogs.opened != model.question)
    {
        ImGui::OpenPopup(title);
        model.dialogs.opened = model.question;
        std::strncpy(model.dialogs.name, model.markerName.c_str(), sizeof model.dialogs.name - 1);
        model.dialogs.name[sizeof model.dialogs.name - 1] = '\0';
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        if (model.question == Question::quit)
            AskQuit(model);
        else if (model.question == Question::reload)
            AskReload(model);
        else if (model.question == Question::saveConflict)
            AskSaveConflict(model);
        else if (model.question == Question::restore)
            AskRestore(model);
        else
            AskName(model);
        ImGui::EndPopup();
    }
}
