// A dialog window without a display: the controls are a table of state (text, enabled, shown,
// checked) built from the template, and the user is a test that clicks controls, presses keys
// and closes the window. Every window operation is recorded, so a test can check the title, the
// icons, the system menu, the about box and the painting.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

struct ControlState {
    ControlKind kind = ControlKind::kStatic;
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
};

struct MenuItem {
    int commandId = 0;  // 0 for a separator
    std::string text;
};

struct PaintRecord {
    bool erased = false;
    int x = 0;
    int y = 0;
    IconId icon = kNoIcon;
};

class HeadlessDialogHost : public DialogHost, public DialogWindow {
public:
    // ---- DialogHost ---------------------------------------------------------------------
    // Builds the control table, attaches the dialog, runs OnInitDialog and then the script set
    // with SetModalScript (the user's actions while the dialog is open); returns the result the
    // dialog ended with (kIdCancel when the script left it open). The dialog is detached at the
    // end.
    int RunModal(Dialog& dialog) override;
    void SetModalScript(std::function<void(HeadlessDialogHost&)> script) {
        script_ = std::move(script);
    }
    // Builds the window and runs OnInitDialog, for a test that drives the dialog itself.
    // The window stays attached until Close ends the dialog or the host dies.
    bool Open(Dialog& dialog);
    ~HeadlessDialogHost() override;

    // ---- The user -----------------------------------------------------------------------
    // A click on a control. Disabled or hidden controls take no click (false). An automatic
    // radio checks itself and unchecks the rest of its group, a check box toggles; then the
    // dialog gets the command.
    bool Click(int id);
    // Types `text` into edit `id` (one that is not read-only) and confirms it, as Return or
    // leaving the field does: the dialog gets the edit's command. False when it cannot be typed in.
    bool EnterText(int id, std::string_view text);
    // A key pressed while the dialog has the focus: first offered to PreTranslateMessage;
    // Escape the dialog did not take runs OnCancel, Return runs OnOK.
    void PressKey(int key);
    // The window's close command (title bar, Alt+F4, the window menu's Close).
    void Close();
    void SystemCommand(int commandId);
    // Files dropped on the window: handed to the dialog when it accepts files (true).
    bool DropFiles(const std::vector<std::string>& paths);
    // Picks `path` from the window's list of recent files (false when it is not listed).
    bool PickRecentFile(const std::string& path);
    // Paints the window, minimised or not.
    PaintRecord Paint(bool minimised, int clientWidth, int clientHeight, int iconSize);

    // ---- What the window shows ----------------------------------------------------------
    const ControlState& State(int id) const;
    bool Enabled(int id) const { return State(id).enabled; }
    bool Visible(int id) const { return State(id).visible; }
    bool Checked(int id) const { return State(id).checked; }
    const std::string& Text(int id) const { return State(id).text; }
    // IDs of the enabled push buttons, in template order.
    std::vector<int> EnabledButtons() const;
    const std::string& Title() const { return title_; }
    std::optional<IconId> LargeIcon() const { return largeIcon_; }
    std::optional<IconId> SmallIcon() const { return smallIcon_; }
    const std::vector<MenuItem>& SystemMenu() const { return menu_; }
    const std::vector<std::pair<std::string, std::string>>& AboutBoxes() const { return about_; }
    // Texts of the template's controls without an ID, in template order.
    const std::vector<std::string>& UnnamedTexts() const { return unnamed_; }
    bool AcceptsFiles() const { return acceptFiles_; }
    int DefaultButton() const { return defaultButton_; }
    const std::vector<std::string>& RecentFiles() const { return recent_; }
    bool Ended() const { return ended_.has_value(); }
    std::optional<int> Result() const { return ended_; }
    Dialog* Current() const { return dialog_; }

    // ---- DialogWindow -------------------------------------------------------------------
    void EnableControl(int id, bool enable) override;
    void ShowControl(int id, bool show) override;
    void SetControlText(int id, std::string_view text) override;
    std::string ControlText(int id) const override;
    void SetButtonCheck(int id, bool checked) override;
    bool IsButtonChecked(int id) const override;
    void SetTitle(std::string_view title) override;
    void SetIcon(IconId icon, bool large) override;
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(int commandId, std::string_view text) override;
    void SetSystemMenuItemText(int commandId, std::string_view text) override;
    bool IsIconic() const override { return iconic_; }
    void EndModal(int result) override;
    void ShowAbout(std::string_view title, std::string_view text) override;
    void RetextControls(const DialogTemplate& texts) override;
    void AcceptFiles(bool accept) override { acceptFiles_ = accept; }
    void SetPreview(const PreviewPicture& preview) override { preview_ = preview; }
    void SetRomPreview(const PreviewPicture& preview) override { romPreview_ = preview; }
    const PreviewPicture& RomPreview() const { return romPreview_; }
    void AddPaneControls(const DialogTemplate& pane) override;
    const PreviewPicture& Preview() const { return preview_; }
    void DialogDestroyed() override { dialog_ = nullptr; }
    void SetDefaultButton(int id) override { defaultButton_ = id; }
    void ShowNotice(std::string_view text) override { notice_ = std::string(text); }
    const std::string& Notice() const { return notice_; }
    void AddRecentFile(const std::string& path) override;

private:
    ControlState* Find(int id);
    void AddControls(const DialogTemplate& from);
    // The template that holds control `id` (the dialog's or the pane's).
    const DialogTemplate* TemplateOf(int id) const;
    void Finish();

    Dialog* dialog_ = nullptr;
    std::function<void(HeadlessDialogHost&)> script_;
    std::vector<int> order_;  // control IDs in template order
    std::map<int, ControlState> controls_;
    std::string title_;
    std::optional<IconId> largeIcon_;
    std::optional<IconId> smallIcon_;
    std::vector<MenuItem> menu_;
    std::vector<std::pair<std::string, std::string>> about_;
    std::optional<int> ended_;
    bool iconic_ = false;
    std::vector<std::string> unnamed_;
    bool acceptFiles_ = false;
    PreviewPicture preview_;
    PreviewPicture romPreview_;
    const DialogTemplate* pane_ = nullptr;
    int defaultButton_ = 0;
    std::string notice_;
    std::vector<std::string> recent_;
};

}  // namespace platform
