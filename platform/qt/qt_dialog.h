// The Qt 6 Widgets view of the dialog: a window with the template's controls in Qt layouts
// (rows and columns as the template places them, in its order), each control ID mapped to its
// widget and each click to the dialog's handler, and the preview pane beside them; the message
// box, the file dialogs and the host that runs a dialog modally.
//
// The window is resizable: never smaller than the template (its dialog units taken from the
// window's font), and the preview takes the room to spare. It opens within its screen's
// available area.
#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>

#include <functional>

#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/qt/qt_language.h"

class QActionGroup;
class QComboBox;
class QLabel;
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

    // Attaches the dialog, runs OnInitDialog, and sizes and places the window within the
    // screen's available area (not shown).
    void Open();
    // The widget of control `id`, or null.
    QWidget* Control(int id) const { return controls_.value(id, nullptr); }
    // The template's size in pixels of the window's font: the window's least size.
    QSize TemplateSize() const;
    QMenuBar* MenuBar() const { return menuBar_; }
    // The widgets Tab goes through, in order.
    const std::vector<QWidget*>& TabOrder() const { return tabOrder_; }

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
    bool IsIconic() const override;
    void EndModal(int result) override;
    void ShowAbout(std::string_view title, std::string_view text) override;
    void RetextControls(const DialogTemplate& texts) override;
    void AcceptFiles(bool accept) override { setAcceptDrops(accept); }
    void SetPreview(const PreviewPicture& preview) override;
    void SetRomPreview(const PreviewPicture& preview) override;
    void AddPaneControls(const DialogTemplate& pane) override;
    const PreviewPicture& Preview() const { return preview_; }
    const PreviewPicture& RomPreview() const { return romPreview_; }
    QWidget* PreviewPane() const { return pane_; }
    // The preview's zoom: 0 fitted to the pane, else screen pixels for each picture pixel.
    void SetZoom(int zoom);
    QComboBox* ZoomBox() const { return zoom_; }
    // The picture of one side (the ROM's logo, or the new one), the palette it shows, and the
    // scale it is drawn at.
    QWidget* PreviewView(bool rom) const;
    std::vector<std::uint32_t> PreviewPalette(bool rom) const;
    double PreviewScale(bool rom) const;
    void DialogDestroyed() override { dialog_ = nullptr; }
    void SetDefaultButton(int id) override;
    void ShowNotice(std::string_view text) override;
    QLabel* Notice() const { return notice_; }
    // The translations the Language menu switches between (none: no Language menu). Set before
    // Open.
    void SetLanguages(Languages* languages);
    // What the Language menu does: `language`'s translations, kept as the program's choice, and
    // every text shown again.
    void ChooseLanguage(Language language);
    QMenu* LanguageMenu() const { return languageMenu_; }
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
    void SetTabOrderByLayout();
    void Clicked(int id);
    void FillRecentMenu();
    // The window's own texts (menus, the zoom) in the current language.
    void RetranslateOwnTexts();
    bool Live() const { return dialog_ != nullptr && dialog_->Attached(); }

    Dialog* dialog_;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* notice_ = nullptr;
    Languages* languages_ = nullptr;
    QMap<int, QWidget*> controls_;
    QList<QWidget*> ordered_;  // every control in template order
    QWidget* pane_ = nullptr;  // the preview: the two sides, the zoom, the pane's controls
    QWidget* romSide_ = nullptr;
    QWidget* newSide_ = nullptr;
    QComboBox* zoom_ = nullptr;
    const DialogTemplate* paneTemplate_ = nullptr;
    PreviewPicture preview_;
    PreviewPicture romPreview_;
    std::vector<QWidget*> layoutOrder_;
    std::vector<QWidget*> tabOrder_;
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
    // The translations the window's Language menu switches between.
    void SetLanguages(Languages* languages) { languages_ = languages; }
    // A notice the window shows once it is open (empty: none).
    void SetNotice(QString notice) { notice_ = std::move(notice); }

private:
    std::function<void(QtDialogWindow&)> afterShow_;
    Languages* languages_ = nullptr;
    QString notice_;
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
