// A presenter and its view: the presenter (a class derived from Dialog) holds the state and the
// commands and sets the view's controls by ID; the view (DialogWindow: headless for tests, Qt
// widgets in layouts for the desktop) builds the controls from the template, shows what it is
// told and calls the presenter's handlers (init, commands, keys, menu commands, painting,
// closing, dropped files, language changes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_template.h"

namespace platform {

// Results of a dialog and IDs of the standard buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// An icon of the program's resources, by its resource ID.
using IconId = int;
inline constexpr IconId kNoIcon = 0;

// A message a window passes to PreTranslateMessage before handling it itself.
struct WindowMessage {
    enum class Kind : std::uint8_t { kKeyDown, kOther };
    Kind kind = Kind::kOther;
    int key = 0;  // for kKeyDown: kKeyEscape, kKeyReturn or the character's code
};
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeyReturn = 0x0D;

// A picture shown in the preview pane beside the template's controls, on the screen it is
// shown on by the firmware (drawn to scale), with a caption (format, size, colours) and a note
// below it (the room in the ROM). Nothing is shown while `width` is 0.
struct PreviewPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top first
    std::uint32_t screenWidth = 0;
    std::uint32_t screenHeight = 0;
    std::string caption;
    std::string note;
    // The palette of an indexed logo (a GRFX logo's sixteen colours), 0xRRGGBB each; empty
    // for other pictures.
    std::vector<std::uint32_t> palette;
};

// What OnPaint draws with.
class PaintContext {
public:
    virtual ~PaintContext() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual int IconWidth() const = 0;
    virtual int IconHeight() const = 0;
    virtual void EraseIconBackground() = 0;
    virtual void DrawIcon(int x, int y, IconId icon) = 0;
};

// The window a dialog runs in: its controls by ID and the window itself.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    virtual void EnableControl(int id, bool enable) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void SetControlText(int id, std::string_view text) = 0;
    virtual std::string ControlText(int id) const = 0;
    // Checks (true) or unchecks a radio button or check box.
    virtual void SetButtonCheck(int id, bool checked) = 0;
    virtual bool IsButtonChecked(int id) const = 0;

    virtual void SetTitle(std::string_view title) = 0;
    virtual void SetIcon(IconId icon, bool large) = 0;
    // The window's menu of system commands (on Linux: the program's Help menu).
    virtual void AppendSystemMenuSeparator() = 0;
    virtual void AppendSystemMenuItem(int commandId, std::string_view text) = 0;
    // Gives the item of `commandId` a new text (the language changed).
    virtual void SetSystemMenuItemText(int commandId, std::string_view text) = 0;
    virtual bool IsIconic() const = 0;
    // Ends the modal run with `result` once the current handler returns.
    virtual void EndModal(int result) = 0;
    // A modal about box over the window, titled `title`, showing `text`.
    virtual void ShowAbout(std::string_view title, std::string_view text) = 0;
    // Shows `text` once, in a line of its own above the controls (empty: none).
    virtual void ShowNotice(std::string_view text) = 0;
    // Gives every control the text of the control at the same place in `texts` (a template of
    // the same controls in another language), unnamed statics included.
    virtual void RetextControls(const DialogTemplate& texts) = 0;
    // Files dropped on the window go to OnDropFiles while this is on.
    virtual void AcceptFiles(bool accept) = 0;
    // Shows `preview` in the pane beside the controls (an empty one clears the pane): the logo
    // the commands are about (the new picture once one is chosen).
    virtual void SetPreview(const PreviewPicture& preview) = 0;
    // Shows, beside it, the chosen kind's logo as the opened ROM holds it.
    virtual void SetRomPreview(const PreviewPicture& preview) = 0;
    // Adds the controls of `pane` (their rectangles in dialog units inside the pane, which is
    // pane.rect wide and as high as the dialog) to the preview pane. They are reached by ID and
    // send their clicks to OnCommand like the template's own; their radio groups are their own.
    virtual void AddPaneControls(const DialogTemplate& pane) = 0;
    // Makes push button `id` the one Return presses (0: none).
    virtual void SetDefaultButton(int id) = 0;
    // Puts `path` first in the window's list of recent ROMs (kept between runs); picking one
    // calls OnRecentFile.
    virtual void AddRecentFile(const std::string& path) = 0;
    // The attached dialog is being destroyed: the window must not call it any more.
    virtual void DialogDestroyed() {}
};

class Dialog;

// Runs a dialog modally: builds its window from the template, calls OnInitDialog and handles
// its messages until the dialog ends. Returns the dialog's result.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual int RunModal(Dialog& dialog) = 0;
};

class Dialog {
public:
    explicit Dialog(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {}
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog on `host` and returns its result.
    int DoModal(DialogHost& host) { return host.RunModal(*this); }

    const DialogTemplate& Template() const { return template_; }

    // ---- Called by the window ------------------------------------------------------------
    // The window is built; the dialog may use it until Detach.
    void Attach(DialogWindow* window) { window_ = window; }
    void Detach() { window_ = nullptr; }
    bool Attached() const { return window_ != nullptr; }
    // Base initialisation. True: the window puts the focus on the first control that takes it.
    virtual bool OnInitDialog();
    // A click on a button, radio or check box (automatic ones have changed their state first).
    virtual void OnCommand(int id);
    // True when the message was handled and the window must not act on it.
    virtual bool PreTranslateMessage(const WindowMessage& message);
    // A command of the system menu (Linux: the Help menu).
    virtual void OnSysCommand(int commandId);
    virtual void OnPaint(PaintContext& paint);
    virtual IconId OnQueryDragIcon() const;
    // Files dropped on the window (local paths), when the dialog accepts files.
    virtual void OnDropFiles(const std::vector<std::string>& paths);
    // A file picked from the window's list of recent files.
    virtual void OnRecentFile(const std::string& path);
    // The language of the user interface changed (platform::Tr gives the new one's texts).
    virtual void OnLanguageChanged();
    // The Close button, Escape as the framework handles it, and the window's close command.
    virtual void OnCancel();
    virtual void OnOK();

protected:
    void EndDialog(int result);

    // Control access by ID; nothing happens while no window is attached.
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);
    void SetControlText(int id, std::string_view text);
    std::string ControlText(int id) const;
    void CheckButton(int id);  // check a radio button or check box
    bool IsButtonChecked(int id) const;
    void SetWindowTitle(std::string_view title);
    void SetIcon(IconId icon, bool large);
    DialogWindow* Window() const { return window_; }

private:
    const DialogTemplate& template_;
    DialogWindow* window_ = nullptr;
};

}  // namespace platform
