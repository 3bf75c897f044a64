#include "platform/qt/qt_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTextOption>
#include <QTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include <algorithm>

namespace platform::qt {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// A left-aligned static text as the dialog manager draws one: words wrap at the control's
// width, tabs stop every eight average characters, a line feed starts a new line.
class StaticText : public QWidget {
public:
    StaticText(const QString& text, int tabStop, QWidget* parent)
        : QWidget(parent), text_(text), tabStop_(tabStop) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString Text() const { return text_; }
    void SetText(const QString& text) {
        text_ = text;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tabStop_);
        painter.drawText(QRectF(rect()), text_, option);
    }

private:
    QString text_;
    int tabStop_;
};

// The key code of a key event as PreTranslateMessage sees it.
int KeyCode(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        default: return event->key();
    }
}

// The preview pane: the firmware's screen to scale with the picture on it at its top left,
// then the caption and the note, each wrapped to the pane's width.
class PreviewWidget : public QWidget {
public:
    PreviewWidget(const PreviewPicture& preview, QSize size, QWidget* parent)
        : QWidget(parent), preview_(preview) {
        setFixedSize(size);
    }
    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int margin = fontMetrics().averageCharWidth();
        const QRect area = rect().adjusted(margin, margin, -margin, -margin);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // The texts end above the pane's controls that are shown.
        QRect textArea = area;
        for (const QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->y() - margin < textArea.bottom())
                textArea.setBottom(child->y() - margin);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const QString text = QString::fromUtf8(preview_.caption.c_str()) + QLatin1Char('\n') +
                             QString::fromUtf8(preview_.note.c_str());
        painter.setPen(palette().color(QPalette::WindowText));
        if (preview_.width == 0 || preview_.rgba.size() <
                                       static_cast<std::size_t>(preview_.width) * preview_.height * 4) {
            // No picture: only the texts, at the top.
            painter.drawText(QRectF(textArea), text.trimmed(), option);
            return;
        }
        // The screen and the picture share one scale; a picture larger than the screen (a
        // 1024*768 JPEG) sets it.
        const double boxW = std::max(preview_.screenWidth, preview_.width);
        const double boxH = std::max(preview_.screenHeight, preview_.height);
        const double scale = std::min(area.width() / boxW, area.height() * 0.5 / boxH);
        const QRect screen(area.left(), area.top(),
                           static_cast<int>(preview_.screenWidth * scale + 0.5),
                           static_cast<int>(preview_.screenHeight * scale + 0.5));
        painter.fillRect(screen, Qt::black);
        const QImage image(preview_.rgba.data(), static_cast<int>(preview_.width),
                           static_cast<int>(preview_.height), static_cast<int>(preview_.width) * 4,
                           QImage::Format_RGBA8888);
        const QRect picture(area.left(), area.top(),
                            static_cast<int>(preview_.width * scale + 0.5),
                            static_cast<int>(preview_.height * scale + 0.5));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, image);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(screen.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        const int textTop = std::max(screen.bottom(), picture.bottom()) + margin;
        painter.drawText(QRectF(area.left(), textTop, area.width(), textArea.bottom() - textTop),
                         text, option);
    }

private:
    const PreviewPicture& preview_;
};

}  // namespace

void QtDialogWindow::SetPreview(const PreviewPicture& preview) {
    preview_ = preview;
    EnsurePane(client_->height() * 4 / 3);
    static_cast<PreviewWidget*>(pane_)->Refresh();
}

QtDialogWindow::QtDialogWindow(Dialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(&dialog) {
    Build();
}

QtDialogWindow::~QtDialogWindow() {
    if (dialog_ != nullptr && dialog_->Attached()) dialog_->Detach();
}

void QtDialogWindow::Build() {
    const DialogTemplate& t = dialog_->Template();
    // The desktop's UI font at its normal size stands in for the template's font.
    setFont(QApplication::font());
    const QFontMetrics metrics(font());
    units_.x = AverageCharWidth(
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
    units_.y = metrics.height();
    setWindowTitle(FromUtf8(t.caption));

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    if (t.styles & dialog_style::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.styles & dialog_style::kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    if (t.styles & dialog_style::kAppWindow) flags = (flags & ~Qt::Dialog) | Qt::Window;
    setWindowFlags(flags);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The File menu: the recent ROMs. The Help menu follows once the dialog adds its items.
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    recentMenu_ = file->addMenu(QStringLiteral("&Recent ROMs"));
    FillRecentMenu();
    client_ = new QWidget(this);
    const DialogRect area = MapDialogRect(DialogRect{0, 0, t.rect.width, t.rect.height}, units_);
    client_->setFixedSize(area.width, area.height);
    layout->addWidget(client_);

    for (const ControlTemplate& c : t.controls) MakeControl(c, client_);
}

QWidget* QtDialogWindow::MakeControl(const ControlTemplate& c, QWidget* parent) {
    const int tabStop = 8 * units_.x;
    const QString text = FromUtf8(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
        case ControlKind::kStatic:
            widget = new StaticText(text, tabStop, parent);
            break;
        case ControlKind::kPushButton:
        case ControlKind::kDefPushButton: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            button->setDefault(c.kind == ControlKind::kDefPushButton);
            widget = button;
            break;
        }
        case ControlKind::kEdit: {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly((c.styles & style::kReadOnly) != 0);
            edit->setFrame((c.styles & style::kBorder) != 0);
            widget = edit;
            break;
        }
        case ControlKind::kAutoRadio: {
            auto* radio = new QRadioButton(text, parent);
            // The group is kept by Clicked, as the dialog manager keeps it: a push may
            // leave every radio of the group unchecked.
            radio->setAutoExclusive(false);
            widget = radio;
            break;
        }
        case ControlKind::kAutoCheckBox:
            widget = new QCheckBox(text, parent);
            break;
    }
    const DialogRect r = MapDialogRect(c.rect, units_);
    widget->setGeometry(r.x, r.y, r.width, r.height);
    widget->setVisible((c.styles & style::kVisible) != 0);
    if (c.kind == ControlKind::kStatic)
        widget->setFocusPolicy(Qt::NoFocus);
    else if ((c.styles & style::kTabStop) == 0)
        widget->setFocusPolicy(Qt::ClickFocus);
    widget->installEventFilter(this);
    if (parent == client_) ordered_.append(widget);
    if (c.id != -1) {
        widget->setObjectName(QStringLiteral("control-%1").arg(c.id));
        controls_.insert(c.id, widget);
        const int id = c.id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            connect(button, &QAbstractButton::clicked, this, [this, id] { Clicked(id); });
        // A field the user types in is confirmed by Return or by leaving it: its command.
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && !edit->isReadOnly())
            connect(edit, &QLineEdit::editingFinished, this, [this, id] { Clicked(id); });
    }
    return widget;
}

void QtDialogWindow::EnsurePane(int width) {
    if (pane_ != nullptr) return;
    // Beside the template's client area and as high as it.
    pane_ = new PreviewWidget(preview_, QSize(width, client_->height()), this);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->removeWidget(client_);
    row->addWidget(client_);
    row->addWidget(pane_);
    box->addLayout(row);
}

void QtDialogWindow::AddPaneControls(const DialogTemplate& pane) {
    EnsurePane(MapDialogRect(pane.rect, units_).width);
    paneTemplate_ = &pane;
    for (const ControlTemplate& c : pane.controls) MakeControl(c, pane_);
}

void QtDialogWindow::Open() {
    if (dialog_ == nullptr) return;
    dialog_->Attach(this);
    const bool focusFirst = dialog_->OnInitDialog();
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
    if (focusFirst) {
        for (QWidget* w : client_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus();
                break;
            }
        }
    }
}

QSize QtDialogWindow::ClientSize() const { return client_->size(); }

void QtDialogWindow::Clicked(int id) {
    if (ending_ || !Live()) return;
    QWidget* widget = Control(id);
    if (qobject_cast<QRadioButton*>(widget) != nullptr) {
        // An automatic radio checks itself and unchecks the rest of its group.
        const DialogTemplate& t = dialog_->Template().Find(id) != nullptr || paneTemplate_ == nullptr
                                      ? dialog_->Template()
                                      : *paneTemplate_;
        if (const auto start = t.RadioGroupStart(id))
            for (int other : t.RadioGroup(*start))
                if (auto* r = qobject_cast<QRadioButton*>(Control(other)))
                    r->setChecked(other == id);
    }
    dialog_->OnCommand(id);
}

void QtDialogWindow::EnableControl(int id, bool enable) {
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

void QtDialogWindow::ShowControl(int id, bool show) {
    if (QWidget* w = Control(id)) w->setVisible(show);
}

void QtDialogWindow::SetControlText(int id, std::string_view text) {
    QWidget* w = Control(id);
    const QString value = FromUtf8(text);
    if (auto* s = dynamic_cast<StaticText*>(w))
        s->SetText(value);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
        e->setCursorPosition(0);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(value);
}

std::string QtDialogWindow::ControlText(int id) const {
    QWidget* w = Control(id);
    if (auto* s = dynamic_cast<StaticText*>(w)) return ToUtf8(s->Text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return ToUtf8(e->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return ToUtf8(b->text());
    return {};
}

void QtDialogWindow::SetButtonCheck(int id, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(checked);
}

bool QtDialogWindow::IsButtonChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    return b != nullptr && b->isChecked();
}

void QtDialogWindow::SetTitle(std::string_view title) { setWindowTitle(FromUtf8(title)); }

QIcon QtDialogWindow::LoadIcon(IconId icon) {
    const QString resource = QStringLiteral(":/icons/%1").arg(icon);
    if (QFile::exists(resource)) return QIcon(resource);
    return QIcon::fromTheme(QStringLiteral("quilmark"));
}

void QtDialogWindow::SetIcon(IconId icon, bool) {
    // A window has one icon on Linux; the desktop scales it for the task bar and title bar.
    setWindowIcon(LoadIcon(icon));
}

void QtDialogWindow::AppendSystemMenuSeparator() {
    // A separator at the top of an empty menu would stand alone.
    if (systemMenu_ != nullptr && !systemMenu_->isEmpty()) systemMenu_->addSeparator();
}

namespace {
constexpr int kRecentFilesKept = 8;
const QString kRecentKey = QStringLiteral("recentRoms");
}  // namespace

QStringList QtDialogWindow::RecentFiles() {
    return QSettings().value(kRecentKey).toStringList();
}

void QtDialogWindow::AddRecentFile(const std::string& path) {
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    QStringList files = RecentFiles();
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFilesKept) files.removeLast();
    QSettings().setValue(kRecentKey, files);
    FillRecentMenu();
}

void QtDialogWindow::FillRecentMenu() {
    if (recentMenu_ == nullptr) return;
    recentMenu_->clear();
    const QStringList files = RecentFiles();
    int n = 0;
    for (const QString& file : files) {
        // "&1 /path/to/bios.rom": the digit is the item's mnemonic.
        QString label = file;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(label));
        const std::string path = QFile::encodeName(file).toStdString();
        connect(action, &QAction::triggered, this, [this, path] {
            if (!ending_ && Live()) dialog_->OnRecentFile(path);
        });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

void QtDialogWindow::SetDefaultButton(int id) {
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it)
        if (auto* button = qobject_cast<QPushButton*>(it.value()))
            button->setDefault(it.key() == id);
}

void QtDialogWindow::AppendSystemMenuItem(int commandId, std::string_view text) {
    // Linux windows have no program-defined window menu: the items go into a Help menu, where
    // Qt programs keep their about box.
    if (systemMenu_ == nullptr) {
        systemMenu_ = menuBar_->addMenu(QStringLiteral("&Help"));
    }
    QAction* action = systemMenu_->addAction(FromUtf8(text));
    connect(action, &QAction::triggered, this, [this, commandId] {
        if (!ending_ && Live()) dialog_->OnSysCommand(commandId);
    });
}

bool QtDialogWindow::IsIconic() const { return isMinimized(); }

void QtDialogWindow::EndModal(int result) {
    if (ending_) return;
    ending_ = true;
    // The run ends once the current handler has returned.
    QTimer::singleShot(0, this, [this, result] { done(result); });
}

bool QtDialogWindow::ShowAbout(std::string_view title, std::string_view text,
                               std::string_view choiceLabel) {
    if (choiceLabel.empty()) {
        QMessageBox::about(this, FromUtf8(title), FromUtf8(text));
        return false;
    }
    QMessageBox box(this);
    box.setWindowTitle(FromUtf8(title));
    box.setText(FromUtf8(text));
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    QPushButton* choice = box.addButton(FromUtf8(choiceLabel), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == choice;
}

void QtDialogWindow::RetextControls(const DialogTemplate& texts) {
    const qsizetype n = std::min<qsizetype>(ordered_.size(), static_cast<qsizetype>(texts.controls.size()));
    for (qsizetype i = 0; i < n; ++i) {
        QWidget* w = ordered_[i];
        const QString value = FromUtf8(texts.controls[static_cast<std::size_t>(i)].text);
        if (auto* st = dynamic_cast<StaticText*>(w))
            st->SetText(value);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(value);
    }
}

namespace {
std::vector<std::string> LocalPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}
}  // namespace

void QtDialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!ending_ && Live() && !LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void QtDialogWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (ending_ || !Live() || paths.empty()) return;
    event->acceptProposedAction();
    dialog_->OnDropFiles(paths);
}

bool QtDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Return in a field the user types in confirms the field; it does not press the
        // default button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit != nullptr && !edit->isReadOnly() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit edit->editingFinished();
            return true;
        }
        WindowMessage message;
        message.kind = WindowMessage::Kind::kKeyDown;
        message.key = KeyCode(static_cast<QKeyEvent*>(event));
        if (Live() && dialog_->PreTranslateMessage(message)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event) {
    WindowMessage message;
    message.kind = WindowMessage::Kind::kKeyDown;
    message.key = KeyCode(event);
    if (Live() && dialog_->PreTranslateMessage(message)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The title bar's close, Alt+F4 and the window menu's Close run OnCancel, which ends the
    // dialog when it decides to.
    event->ignore();
    if (!ending_ && Live()) dialog_->OnCancel();
}

void QtDialogWindow::reject() {
    if (!ending_ && Live()) dialog_->OnCancel();
}

void QtDialogWindow::accept() {
    if (!ending_ && Live()) dialog_->OnOK();
}

namespace {
class QtPaint : public PaintContext {
public:
    QtPaint(QWidget& widget, QPainter& painter) : widget_(widget), painter_(painter) {}
    int ClientWidth() const override { return widget_.width(); }
    int ClientHeight() const override { return widget_.height(); }
    int IconWidth() const override { return 32; }
    int IconHeight() const override { return 32; }
    void EraseIconBackground() override {
        painter_.fillRect(widget_.rect(), widget_.palette().window());
    }
    void DrawIcon(int x, int y, IconId icon) override {
        painter_.drawPixmap(x, y, QtDialogWindow::LoadIcon(icon).pixmap(32, 32));
    }

private:
    QWidget& widget_;
    QPainter& painter_;
};
}  // namespace

void QtDialogWindow::paintEvent(QPaintEvent* event) {
    // Linux desktops draw a minimised window's icon themselves; should a minimised window be
    // painted, the dialog draws its icon.
    if (isMinimized() && Live()) {
        QPainter painter(this);
        QtPaint paint(*this, painter);
        dialog_->OnPaint(paint);
        return;
    }
    QDialog::paintEvent(event);
}

int QtDialogHost::RunModal(Dialog& dialog) {
    QtDialogWindow window(dialog);
    window.Open();
    if (afterShow_) QTimer::singleShot(0, &window, [this, &window] { afterShow_(window); });
    const int result = window.exec();
    dialog.Detach();
    return result;
}

MessageResult QtMessageBox::Show(const MessageRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(FromUtf8(request.title));
    box.setText(FromUtf8(request.text));
    switch (request.icon) {
        case MessageIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
        case MessageIcon::kInformation: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::kError: box.setIcon(QMessageBox::Critical); break;
    }
    switch (request.buttons) {
        case MessageButtons::kOk:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageButtons::kOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MessageButtons::kYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageButtons::kYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MessageButtons::kSaveDiscardCancel:
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            break;
    }
    switch (request.buttons) {
        case MessageButtons::kOk:
        case MessageButtons::kOkCancel: box.setDefaultButton(QMessageBox::Ok); break;
        case MessageButtons::kYesNo:
        case MessageButtons::kYesNoCancel: box.setDefaultButton(QMessageBox::Yes); break;
        case MessageButtons::kSaveDiscardCancel: box.setDefaultButton(QMessageBox::Save); break;
    }
    const int pressed = box.exec();
    switch (pressed) {
        case QMessageBox::Ok: return MessageResult::kOk;
        case QMessageBox::Yes: return MessageResult::kYes;
        case QMessageBox::No: return MessageResult::kNo;
        case QMessageBox::Cancel: return MessageResult::kCancel;
        case QMessageBox::Save: return MessageResult::kSave;
        case QMessageBox::Discard: return MessageResult::kDiscard;
        default: break;
    }
    // Closed without a button: Escape's answer (Cancel where there is one, else the first).
    if (HasButton(request.buttons, MessageResult::kCancel)) return MessageResult::kCancel;
    return FirstButton(request.buttons);
}

QStringList QtFileDialog::NameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        QString patterns = FromUtf8(f.pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" is every file, also one without a dot.
        QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& p : each)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        const QString description = FromUtf8(f.description);
        // Qt reads the patterns from the last parentheses; a description that names them
        // already is given its patterns in Qt's form.
        QString base = description;
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')')))
            base = description.left(open).trimmed();
        list << QStringLiteral("%1 (%2)").arg(base, each.join(QLatin1Char(' ')));
    }
    return list;
}

void QtFileDialog::Configure(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(request.kind == FileDialogKind::kSave ? QFileDialog::AcceptSave
                                                                : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.kind == FileDialogKind::kSave ? QFileDialog::AnyFile
                                                              : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(request.filters));
    // Names match the filters regardless of case, as they do on Windows.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // The proposed folder and name, else the folder last used for the same purpose.
    if (!request.initialPath.empty()) {
        const QFileInfo initial(QFile::decodeName(QByteArray::fromStdString(request.initialPath)));
        dialog.setDirectory(initial.absolutePath());
        if (request.kind == FileDialogKind::kSave) dialog.selectFile(initial.fileName());
    } else if (!request.purpose.empty()) {
        const QString last =
            QSettings().value(QStringLiteral("lastFolder/") + FromUtf8(request.purpose)).toString();
        if (!last.isEmpty() && QFileInfo(last).isDir()) dialog.setDirectory(last);
    }
}

void QtFileDialog::RememberFolder(const FileDialogRequest& request, const QString& chosen) {
    if (request.purpose.empty() || chosen.isEmpty()) return;
    QSettings().setValue(QStringLiteral("lastFolder/") + FromUtf8(request.purpose),
                         QFileInfo(chosen).absolutePath());
}

std::string QtFileDialog::Choose(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    Configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    RememberFolder(request, chosen.front());
    return QFile::encodeName(chosen.front()).toStdString();
}

}  // namespace platform::qt
