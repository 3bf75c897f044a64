// The Qt 6 Widgets implementation of the dialog framework: a window built from a dialog
// template, with each control ID mapped to its widget and each click to the dialog's handler;
// the message box, the file dialogs and the host that runs a dialog modally.
//
// Dialog units come from the window's font as the Windows dialog manager takes them: the
// average width of the 52 letters and the character height. The font is the desktop's own UI
// font at its normal size, so the layout keeps the template's proportions whatever the font.
#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>

#include <functional>

#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

class QFileDialog;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform::qt {

class QtDialogWindow : public QDialog, public DialogWindow {
public:
    // Builds the window and its controls from the dialog's template. The dialog is attached and
    // initialised by Open.
    explicit QtDialogWindow(Dialog& dialog, QWidget* parent = nullptr);
    ~QtDialogWindow() override;

    // Attaches the dialog, runs OnInitDialog and centres the window on the screen (not shown).
    void Open();
    // The widget of control `id`, or null.
    QWidget* Control(int id) const { return controls_.value(id, nullptr); }
    // Dialog units of this window, and the client area's size in pixels.
    DialogBaseUnits BaseUnits() const { return units_; }
    QSize ClientSize() const;
    QMenuBar* MenuBar() const { return menuBar_; }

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
    bool IsIconic() const override;
    void EndModal(int result) override;
    bool ShowAbout(std::string_view title, std::string_view text,
                   std::string_view choiceLabel = {}) override;
    void RetextControls(const DialogTemplate& texts) override;
    void AcceptFiles(bool accept) override { setAcceptDrops(accept); }
    void SetPreview(const PreviewPicture& preview) override;
    void AddPaneControls(const DialogTemplate& pane) override;
    const PreviewPicture& Preview() const { return preview_; }
    QWidget* PreviewPane() const { return pane_; }
    void DialogDestroyed() override { dialog_ = nullptr; }
    void SetDefaultButton(int id) override;
    void AddRecentFile(const std::string& path) override;
    // The File menu's recent ROMs, newest first (kept in the program's settings).
    QMenu* RecentMenu() const { return recentMenu_; }
    static QStringList RecentFiles();

    // The icon of resource `icon`: ":/icons/<id>" of the program's resources, or the icon
    // theme's "quilmark".
    static QIcon LoadIcon(IconId icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void Build();
    QWidget* MakeControl(const ControlTemplate& control, QWidget* parent);
    void EnsurePane(int width);
    void Clicked(int id);
    void FillRecentMenu();
    bool Live() const { return dialog_ != nullptr && dialog_->Attached(); }

    Dialog* dialog_;
    DialogBaseUnits units_;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMap<int, QWidget*> controls_;
    QList<QWidget*> ordered_;  // every control in template order
    QWidget* pane_ = nullptr;    // the preview, made on the first SetPreview or pane control
    const DialogTemplate* paneTemplate_ = nullptr;
    PreviewPicture preview_;
    bool ending_ = false;
};

// Runs a dialog modally in a QtDialogWindow. Needs a QApplication.
class QtDialogHost : public DialogHost {
public:
    int RunModal(Dialog& dialog) override;
    // Called once the window is shown and the modal run has begun.
    void SetAfterShow(std::function<void(QtDialogWindow&)> afterShow) {
        afterShow_ = std::move(afterShow);
    }

private:
    std::function<void(QtDialogWindow&)> afterShow_;
};

class QtMessageBox : public MessageBox {
public:
    MessageResult Show(const MessageRequest& request) override;
};

// The Qt file dialog (Qt's own widget, so every desktop shows the same thing): filters offered
// regardless of the file names' case, "*.*" meaning every file, and a save dialog that asks
// nothing about overwriting (the caller does).
class QtFileDialog : public FileDialog {
public:
    std::string Choose(const FileDialogRequest& request) override;
    // Sets up `dialog` for `request`: kind, filters, no overwrite question, Qt's own widget.
    // The proposed path, or the folder last used for the request's purpose (QSettings).
    static void Configure(QFileDialog& dialog, const FileDialogRequest& request);
    // Keeps the folder of `chosen` as the last one for the request's purpose.
    static void RememberFolder(const FileDialogRequest& request, const QString& chosen);
    // The filter texts Qt is given, "description (patterns)".
    static QStringList NameFilters(const std::vector<FileFilter>& filters);
};

}  // namespace platform::qt
