#include "platform/qt/qt_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::qt {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The average character width as Windows takes it, from the 52 letters: a font's own average
// counts its CJK glyphs too.
int AverageWidth(const QFontMetrics& metrics) {
    return AverageCharWidth(metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
}

// The window's own texts, from the program's translations.
QString Translated(const char* text) { return QCoreApplication::translate("quilmark", text); }

// A left-aligned static text: words wrap at the widget's width, tabs stop every eight average
// characters, a line feed starts a new line. Its height follows its width.
class StaticText : public QWidget {
public:
    StaticText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString Text() const { return text_; }
    void SetText(const QString& text) {
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // A line feed starts a new line, as it does when the text is drawn.
        QString shown = Shown();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font());
        layout.setTextOption(Option());
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
        return std::max(fontMetrics().height(), static_cast<int>(std::ceil(height)));
    }
    QSize sizeHint() const override {
        // As wide as the longest line, up to 40 characters; as high as that width needs.
        int widest = 0;
        for (const QString& line : Shown().split(QLatin1Char('\n')))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        const int width = std::min(widest, 40 * AverageWidth(fontMetrics())) + 2;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        // Narrower than 16 characters a text wraps at nearly every word.
        int widest = 0;
        for (const QString& line : Shown().split(QLatin1Char('\n')))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        return {std::min(widest, 16 * AverageWidth(fontMetrics())), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(QRectF(rect()), Shown(), Option());
    }

private:
    // A closing line feed adds an empty line that shows nothing.
    QString Shown() const {
        QString shown = text_;
        while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
        return shown;
    }
    QTextOption Option() const {
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(8 * AverageWidth(fontMetrics()));
        return option;
    }

    QString text_;
};

// The key code of a key event as PreTranslateMessage sees it.
int KeyCode(const QKeyEvent* event) {
    // Both Enter keys become one code, so the dialog needs a single test for them. Keys without a
    // case keep Qt's code, which for letters is the capital's ASCII value: A arrives as 65.
    switch (event->key()) {
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        default: return event->key();
    }
}

// One picture of the preview: the firmware's screen with the picture on it at its top left,
// fitted to the widget or at a fixed zoom (1 = one screen pixel per picture pixel).
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void Set(const PreviewPicture& preview) {
        preview_ = preview;
        image_ = QImage();
        if (preview_.width != 0 &&
            preview_.rgba.size() >= static_cast<std::size_t>(preview_.width) * preview_.height * 4)
            image_ = QImage(preview_.rgba.data(), static_cast<int>(preview_.width),
                            static_cast<int>(preview_.height),
                            static_cast<int>(preview_.width) * 4, QImage::Format_RGBA8888)
                         .copy();
        Resize();
    }
    // 0: fitted to the widget; 1, 2, 4: that many screen pixels for each picture pixel.
    void SetZoom(int zoom) {
        zoom_ = zoom;
        Resize();
    }
    int Zoom() const { return zoom_; }
    QSize Box() const {
        return {static_cast<int>(std::max(preview_.screenWidth, preview_.width)),
                static_cast<int>(std::max(preview_.screenHeight, preview_.height))};
    }
    // Screen pixels for each picture pixel as drawn now.
    double Scale() const {
        const QSize box = Box();
        if (zoom_ > 0) return zoom_;
        if (box.isEmpty()) return 0;
        return std::min(width() / static_cast<double>(box.width()),
                        height() / static_cast<double>(box.height()));
    }
    QSize sizeHint() const override { return {240, 180}; }
    QSize minimumSizeHint() const override { return {80, 60}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (image_.isNull()) return;
        const double scale = Scale();
        const QRect screen(0, 0, static_cast<int>(preview_.screenWidth * scale + 0.5),
                           static_cast<int>(preview_.screenHeight * scale + 0.5));
        painter.fillRect(screen, Qt::black);
        const QRect picture(0, 0, static_cast<int>(preview_.width * scale + 0.5),
                            static_cast<int>(preview_.height * scale + 0.5));
        // Zoomed in, each picture pixel is a square of screen pixels.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
        painter.drawImage(picture, image_);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(screen.adjusted(0, 0, -1, -1));
    }

private:
    void Resize() {
        if (zoom_ > 0 && !image_.isNull()) {
            setFixedSize(Box() * zoom_);
        } else {
            setMinimumSize(minimumSizeHint());
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        update();
    }

    PreviewPicture preview_;
    QImage image_;
    int zoom_ = 0;
};

// The colours of a palette (a GRFX logo's sixteen) as a row of swatches, named in the tool tip.
class PaletteStrip : public QWidget {
public:
    explicit PaletteStrip(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void Set(const std::vector<std::uint32_t>& colours) {
        colours_ = colours;
        setVisible(!colours_.empty());
        QStringList names;
        for (const std::uint32_t c : colours_)
            names << QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
        setToolTip(names.join(QLatin1Char(' ')));
        update();
    }
    const std::vector<std::uint32_t>& Colours() const { return colours_; }
    QSize sizeHint() const override { return {16 * Side(), Side()}; }
    QSize minimumSizeHint() const override { return {16 * 4, Side()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (colours_.empty()) return;
        QPainter painter(this);
        const int side = std::min(Side(), width() / static_cast<int>(colours_.size()));
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const QRect swatch(static_cast<int>(i) * side, 0, side - 1, Side() - 1);
            painter.fillRect(swatch, QColor::fromRgb(colours_[i]));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(swatch);
        }
    }

private:
    int Side() const { return fontMetrics().height(); }

    std::vector<std::uint32_t> colours_;
};

// One side of the preview: its caption, the picture in a scroll area, the palette and the note.
class PreviewSide : public QWidget {
public:
    explicit PreviewSide(QWidget* parent) : QWidget(parent) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        caption_ = new QLabel(this);
        caption_->setWordWrap(true);
        caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        view_ = new PictureView(scroll_);
        scroll_->setWidget(view_);
        palette_ = new PaletteStrip(this);
        palette_->setVisible(false);
        note_ = new QLabel(this);
        note_->setWordWrap(true);
        note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note_->setVisible(false);
        box->addWidget(caption_);
        box->addWidget(scroll_, 1);
        box->addWidget(palette_);
        box->addWidget(note_);
    }
    void Set(const PreviewPicture& preview) {
        caption_->setText(QString::fromUtf8(preview.caption.c_str()));
        note_->setText(QString::fromUtf8(preview.note.c_str()));
        note_->setVisible(!preview.note.empty());
        view_->Set(preview);
        palette_->Set(preview.palette);
    }
    void SetZoom(int zoom) {
        // Fitted, the picture takes the scroll area's size; zoomed, its own.
        scroll_->setWidgetResizable(zoom == 0);
        view_->SetZoom(zoom);
    }
    PictureView* View() const { return view_; }
    PaletteStrip* Palette() const { return palette_; }

private:
    QLabel* caption_;
    QScrollArea* scroll_;
    PictureView* view_;
    PaletteStrip* palette_;
    QLabel* note_;
};

// The template's controls laid out by their places: controls whose rectangles share rows form
// a row, those that share columns within it a column (the two radios), and the controls at the
// template's right edge (the command buttons) a column of their own. Statics and fields take
// the room a row has to spare.
// `order` receives the widgets row by row, left to right: the order Tab follows.
QLayout* LayOut(const DialogTemplate& t, const QMap<int, QWidget*>& byIndex, bool rightColumn,
                std::vector<QWidget*>& order) {
    struct Item {
        const ControlTemplate* c;
        QWidget* w;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < t.controls.size(); ++i)
        if (QWidget* w = byIndex.value(static_cast<int>(i), nullptr)) items.push_back({&t.controls[i], w});
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.c->rect.y < b.c->rect.y; });
    std::vector<std::vector<Item>> rows;
    int rowBottom = 0;
    for (const Item& item : items) {
        // A control that reaches less than three units into the row starts the next one.
        if (rows.empty() || item.c->rect.y > rowBottom - 3) {
            rows.emplace_back();
            rowBottom = 0;
        }
        rows.back().push_back(item);
        rowBottom = std::max(rowBottom, item.c->rect.y + item.c->rect.height);
    }
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    const int rightEdge = t.rect.width * 4 / 5;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<Item> row = rows[r];
        std::stable_sort(row.begin(), row.end(),
                         [](const Item& a, const Item& b) { return a.c->rect.x < b.c->rect.x; });
        auto* line = new QHBoxLayout;
        bool stretched = false;
        std::vector<std::vector<Item>> columns;
        QWidget* rightItem = nullptr;
        for (const Item& item : row) {
            const bool right = rightColumn && item.c->rect.x >= rightEdge;
            if (right) {
                grid->addWidget(item.w, static_cast<int>(r), 1, Qt::AlignTop);
                rightItem = item.w;
                continue;
            }
            // A control joins the column before when they overlap by half the narrower one.
            if (!columns.empty()) {
                const ControlTemplate& last = *columns.back().back().c;
                const int overlap = std::min(last.rect.x + last.rect.width, item.c->rect.x + item.c->rect.width) -
                                    std::max(last.rect.x, item.c->rect.x);
                if (overlap * 2 > std::min(last.rect.width, item.c->rect.width)) {
                    columns.back().push_back(item);
                    continue;
                }
            }
            columns.push_back({item});
        }
        // A row of choices (radios, check boxes) or with a field keeps its label at its own
        // width.
        bool choices = false;
        for (const Item& item : row)
            choices = choices || item.c->kind == ControlKind::kAutoRadio ||
                      item.c->kind == ControlKind::kAutoCheckBox ||
                      item.c->kind == ControlKind::kEdit;
        for (const std::vector<Item>& column : columns) {
            auto* stack = new QVBoxLayout;
            stack->setSpacing(0);
            bool grows = false;
            for (const Item& item : column) {
                stack->addWidget(item.w);
                order.push_back(item.w);
                grows = grows || item.c->kind == ControlKind::kEdit ||
                        (item.c->kind == ControlKind::kStatic && !choices);
            }
            line->addLayout(stack, grows ? 1 : 0);
            stretched = stretched || grows;
        }
        if (!stretched) line->addStretch(1);
        grid->addLayout(line, static_cast<int>(r), 0);
        if (rightItem != nullptr) order.push_back(rightItem);
    }
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(static_cast<int>(rows.size()), 1);
    return grid;
}

}  // namespace

void QtDialogWindow::SetPreview(const PreviewPicture& preview) {
    preview_ = preview;
    static_cast<PreviewSide*>(newSide_)->Set(preview);
}

void QtDialogWindow::SetRomPreview(const PreviewPicture& preview) {
    romPreview_ = preview;
    static_cast<PreviewSide*>(romSide_)->Set(preview);
}

void QtDialogWindow::SetZoom(int zoom) {
    static_cast<PreviewSide*>(romSide_)->SetZoom(zoom);
    static_cast<PreviewSide*>(newSide_)->SetZoom(zoom);
    if (zoom_ != nullptr) zoom_->setCurrentIndex(std::max(0, zoom_->findData(zoom)));
}

QWidget* QtDialogWindow::PreviewView(bool rom) const {
    return static_cast<PreviewSide*>(rom ? romSide_ : newSide_)->View();
}

std::vector<std::uint32_t> QtDialogWindow::PreviewPalette(bool rom) const {
    return static_cast<PreviewSide*>(rom ? romSide_ : newSide_)->Palette()->Colours();
}

double QtDialogWindow::PreviewScale(bool rom) const {
    return static_cast<const PictureView*>(PreviewView(rom))->Scale();
}

QtDialogWindow::QtDialogWindow(Dialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(&dialog) {
    Build();
}

QtDialogWindow::~QtDialogWindow() {
    // Covers a window that is destroyed while its dialog is still attached, which would leave the
    // dialog with a pointer to a dead window. RunModal detaches before it gets here.
    if (dialog_ != nullptr && dialog_->Attached()) dialog_->Detach();
}

QSize QtDialogWindow::TemplateSize() const {
    // The template's size in dialog units, one unit a quarter of the font's average character
    // wide and an eighth of its height high.
    const QFontMetrics metrics(font());
    const int average = AverageWidth(metrics);
    const DialogRect rect = dialog_->Template().rect;
    return {DialogUnitsToPixels(rect.width, average, 4),
            DialogUnitsToPixels(rect.height, metrics.height(), 8)};
}

void QtDialogWindow::Build() {
    const DialogTemplate& t = dialog_->Template();
    setFont(QApplication::font());
    setWindowTitle(FromUtf8(t.caption));

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    if (t.styles & dialog_style::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.styles & dialog_style::kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    if (t.styles & dialog_style::kAppWindow) flags = (flags & ~Qt::Dialog) | Qt::Window;
    setWindowFlags(flags);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    // The File menu: the recent ROMs; the Language menu (once there are languages to choose);
    // the Help menu follows once the dialog adds its items.
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    fileMenu_ = menuBar_->addMenu(QString());
    recentMenu_ = fileMenu_->addMenu(QString());
    FillRecentMenu();
    languageMenu_ = menuBar_->addMenu(QString());
    languageMenu_->menuAction()->setVisible(false);
    languageGroup_ = new QActionGroup(this);
    // Each language by its own name, the same in both.
    for (const auto& [language, name] : {std::pair{Language::kChinese, QStringLiteral("中文")},
                                         std::pair{Language::kEnglish, QStringLiteral("English")}}) {
        QAction* action = languageMenu_->addAction(name);
        action->setCheckable(true);
        action->setData(static_cast<int>(language));
        languageGroup_->addAction(action);
        const Language chosen = language;
        connect(action, &QAction::triggered, this, [this, chosen] { ChooseLanguage(chosen); });
    }
    notice_ = new QLabel(this);
    notice_->setWordWrap(true);
    notice_->setVisible(false);
    layout->addWidget(notice_);

    // The template's controls on the left; the preview takes the room the window has to spare.
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    client_ = new QWidget(this);
    QMap<int, QWidget*> byIndex;
    for (std::size_t i = 0; i < t.controls.size(); ++i)
        byIndex.insert(static_cast<int>(i), MakeControl(t.controls[i], client_));
    client_->setLayout(LayOut(t, byIndex, true, layoutOrder_));
    client_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(client_, 2);

    pane_ = new QWidget(this);
    auto* paneBox = new QVBoxLayout(pane_);
    paneBox->setContentsMargins(0, 0, 0, 0);
    auto* sides = new QHBoxLayout;
    romSide_ = new PreviewSide(pane_);
    newSide_ = new PreviewSide(pane_);
    sides->addWidget(romSide_, 1);
    sides->addWidget(newSide_, 1);
    paneBox->addLayout(sides, 1);
    auto* zoomRow = new QHBoxLayout;
    zoomLabel_ = new QLabel(pane_);
    auto* zoomLabel = zoomLabel_;
    zoom_ = new QComboBox(pane_);
    zoom_->addItem(QString(), 0);
    zoom_->addItem(QStringLiteral("1:1"), 1);
    zoom_->addItem(QStringLiteral("2:1"), 2);
    zoom_->addItem(QStringLiteral("4:1"), 4);
    zoomLabel->setBuddy(zoom_);
    connect(zoom_, &QComboBox::activated, this, [this](int index) {
        SetZoom(zoom_->itemData(index).toInt());
    });
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(zoom_);
    zoomRow->addStretch(1);
    paneBox->addLayout(zoomRow);
    pane_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(pane_, 3);
    RetranslateOwnTexts();
}

void QtDialogWindow::RetranslateOwnTexts() {
    fileMenu_->setTitle(Translated("&File"));
    recentMenu_->setTitle(Translated("&Recent ROMs"));
    languageMenu_->setTitle(Translated("&Language"));
    if (systemMenu_ != nullptr) systemMenu_->setTitle(Translated("&Help"));
    zoomLabel_->setText(Translated("&Zoom:"));
    zoom_->setItemText(0, Translated("Fit"));
}

void QtDialogWindow::SetLanguages(Languages* languages) {
    languages_ = languages;
    languageMenu_->menuAction()->setVisible(languages_ != nullptr);
    if (languages_ == nullptr) return;
    // Chinese is offered only where a font shows it.
    static const bool chinese = ChineseFontAvailable();
    for (QAction* action : languageGroup_->actions()) {
        action->setChecked(action->data().toInt() == static_cast<int>(languages_->Current()));
        if (action->data().toInt() == static_cast<int>(Language::kChinese) && !chinese) {
            action->setEnabled(false);
            action->setToolTip(NoChineseFontNotice());
        }
    }
}

void QtDialogWindow::ChooseLanguage(Language language) {
    if (languages_ == nullptr) return;
    languages_->Use(language);
    QSettings().setValue(QLatin1String(kLanguageSetting), LanguageCode(language));
    SetLanguages(languages_);
    RetranslateOwnTexts();
    if (!ending_ && Live()) dialog_->OnLanguageChanged();
}

void QtDialogWindow::ShowNotice(std::string_view text) {
    notice_->setText(FromUtf8(text));
    notice_->setVisible(!text.empty());
}

QWidget* QtDialogWindow::MakeControl(const ControlTemplate& c, QWidget* parent) {
    const QString text = FromUtf8(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
        case ControlKind::kStatic:
            widget = new StaticText(text, parent);
            break;
        case ControlKind::kPushButton:
        case ControlKind::kDefPushButton: {
            auto* button = new QPushButton(text, parent);
            // Return presses the default button the dialog names (the next step), also from
            // a focused button.
            button->setAutoDefault(false);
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
            // The group is kept by Clicked: the presenter may leave every radio of the group
            // unchecked (no kind chosen yet).
            radio->setAutoExclusive(false);
            widget = radio;
            break;
        }
        case ControlKind::kAutoCheckBox:
            widget = new QCheckBox(text, parent);
            break;
    }
    widget->setVisible((c.styles & style::kVisible) != 0);
    // Hidden controls keep their place, so the layout does not jump as they come and go.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    if (c.kind == ControlKind::kStatic)
        widget->setFocusPolicy(Qt::NoFocus);
    else if ((c.styles & style::kTabStop) == 0 && c.kind != ControlKind::kAutoRadio)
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

void QtDialogWindow::AddPaneControls(const DialogTemplate& pane) {
    paneTemplate_ = &pane;
    auto* controls = new QWidget(pane_);
    QMap<int, QWidget*> byIndex;
    for (std::size_t i = 0; i < pane.controls.size(); ++i)
        byIndex.insert(static_cast<int>(i), MakeControl(pane.controls[i], controls));
    controls->setLayout(LayOut(pane, byIndex, false, layoutOrder_));
    static_cast<QVBoxLayout*>(pane_->layout())->addWidget(controls);
}

void QtDialogWindow::SetTabOrderByLayout() {
    // Tab goes through the controls as they are laid out: by rows, left to right in each; the
    // pane's controls and the zoom after the template's.
    std::vector<QWidget*> widgets;
    for (QWidget* w : layoutOrder_)
        if (w->focusPolicy() & Qt::TabFocus) widgets.push_back(w);
    widgets.push_back(zoom_);
    for (std::size_t i = 1; i < widgets.size(); ++i) setTabOrder(widgets[i - 1], widgets[i]);
    tabOrder_ = widgets;
}

void QtDialogWindow::Open() {
    if (dialog_ == nullptr) return;
    dialog_->Attach(this);
    const bool focusFirst = dialog_->OnInitDialog();
    // Resizable, never smaller than the template; opened at its preferred size within the
    // available area of its screen, whatever the scale.
    layout()->activate();
    setMinimumSize(minimumSizeHint().expandedTo(TemplateSize()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    QSize size = sizeHint().expandedTo(minimumSize());
    if (screen != nullptr) {
        // The frame and title bar the desktop adds are not known before the window is shown:
        // a tenth of the area is left for them.
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size() * 9 / 10).expandedTo(minimumSize());
        resize(size);
        const QPoint centre = available.center() - QPoint(size.width() / 2, size.height() / 2);
        move(std::max(available.left(), centre.x()), std::max(available.top(), centre.y()));
    } else {
        resize(size);
    }
    SetTabOrderByLayout();
    if (focusFirst) {
        for (QWidget* w : tabOrder_) {
            if (w->isVisibleTo(this) && w->isEnabled()) {
                w->setFocus();
                break;
            }
        }
    }
}

void QtDialogWindow::Clicked(int id) {
    // After EndModal the window lives on until its timer fires. Without this test, a late click or
    // a field losing its focus as the window closes would still send a command.
    if (ending_ || !Live()) return;
    QWidget* widget = Control(id);
    // An id found in the dialog's own template is looked up there, even if the pane's template has
    // it too; the pane's template serves the remaining ids.
    if (qobject_cast<QRadioButton*>(widget) != nullptr) {
        // An automatic radio checks itself and unchecks the rest of its group.
        const DialogTemplate& t = dialog_->Template().Find(id) != nullptr || paneTemplate_ == nullptr
                                      ? dialog_->Template()
                                      : *paneTemplate_;
        // Qt toggles a radio before it reports the click, and without auto-exclusion a click on a
        // checked radio turns it off. The loop sets the clicked one on again and clears the
        // others: in a group 10, 11, 12, a click on 11 leaves only 11 checked.
        if (const auto start = t.RadioGroupStart(id))
            for (int other : t.RadioGroup(*start))
                if (auto* r = qobject_cast<QRadioButton*>(Control(other)))
                    r->setChecked(other == id);
    }
    // Sent after the radios are settled, so a handler that calls IsButtonChecked reads the new
    // state.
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
    // StaticText declares no Q_OBJECT macro, so qobject_cast cannot recognise it and dynamic_cast
    // is used. An unknown id gives a null widget, which fails each cast, and nothing happens.
    if (auto* s = dynamic_cast<StaticText*>(w))
        s->SetText(value);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
        // setText leaves the cursor at the end, which would scroll a long text so that its
        // beginning is out of sight.
        e->setCursorPosition(0);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(value);
}

std::string QtDialogWindow::ControlText(int id) const {
    QWidget* w = Control(id);
    if (auto* s = dynamic_cast<StaticText*>(w)) return ToUtf8(s->Text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return ToUtf8(e->text());
    // The text comes back as it was set, with the & that marks the shortcut letter.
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
    // Checked first because an icon made from a missing path is simply blank and would not lead to
    // the theme's icon.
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
    if (systemMenu_ == nullptr) systemMenu_ = menuBar_->addMenu(Translated("&Help"));
    QAction* action = systemMenu_->addAction(FromUtf8(text));
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] {
        if (!ending_ && Live()) dialog_->OnSysCommand(commandId);
    });
}

void QtDialogWindow::SetSystemMenuItemText(int commandId, std::string_view text) {
    if (systemMenu_ == nullptr) return;
    for (QAction* action : systemMenu_->actions())
        if (!action->isSeparator() && action->data().toInt() == commandId)
            action->setText(FromUtf8(text));
}

bool QtDialogWindow::IsIconic() const { return isMinimized(); }

void QtDialogWindow::EndModal(int result) {
    if (ending_) return;
    // Set at once, not when the timer fires, so the first result stands and input arriving in
    // between is dropped.
    ending_ = true;
    // The run ends once the current handler has returned.
    QTimer::singleShot(0, this, [this, result] { done(result); });
}

void QtDialogWindow::ShowAbout(std::string_view title, std::string_view text) {
    QMessageBox::about(this, FromUtf8(title), FromUtf8(text));
}

void QtDialogWindow::RetextControls(const DialogTemplate& texts) {
    // Controls are matched by position because texts with id -1 cannot be looked up. With 12
    // controls and 10 entries, the first 10 are changed and the last two keep their text.
    const qsizetype n = std::min<qsizetype>(ordered_.size(), static_cast<qsizetype>(texts.controls.size()));
    for (qsizetype i = 0; i < n; ++i) {
        QWidget* w = ordered_[i];
        const QString value = FromUtf8(texts.controls[static_cast<std::size_t>(i)].text);
        // Edit fields match neither cast, so what the user has typed survives a change of texts.
        if (auto* st = dynamic_cast<StaticText*>(w))
            st->SetText(value);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(value);
    }
}

namespace {
// Web links and other remote addresses are left out, so an empty list means there is nothing the
// dialog could open. Paths are encoded the way the file system expects, not as display text.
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
            // The signal reaches Clicked through the connection made in MakeControl. Swallowing
            // the key stops the field from reporting a second time and QDialog from pressing the
            // default button.
            emit edit->editingFinished();
            return true;
        }
        WindowMessage message;
        message.kind = WindowMessage::Kind::kKeyDown;
        message.key = KeyCode(static_cast<QKeyEvent*>(event));
        // The dialog is asked before the focused control; when it returns true, the control does
        // not receive the key.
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
    // QDialog turns Escape into reject and Return into a press of the default button, so an
    // untranslated Escape still ends up in OnCancel.
    QDialog::keyPressEvent(event);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The title bar's close, Alt+F4 and the window menu's Close run OnCancel, which ends the
    // dialog when it decides to.
    event->ignore();
    if (!ending_ && Live()) dialog_->OnCancel();
}

void QtDialogWindow::reject() {
    // QDialog::reject is deliberately not called, as it would close the window even when OnCancel
    // decides to keep it open; accept follows the same rule with OnOK.
    if (!ending_ && Live()) dialog_->OnCancel();
}

void QtDialogWindow::accept() {
    if (!ending_ && Live()) dialog_->OnOK();
}

namespace {
// Lets OnPaint draw without knowing Qt. It borrows the widget and the painter, so it is valid only
// during the paintEvent call that made it.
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
    window.SetLanguages(languages_);
    window.Open();
    if (!notice_.isEmpty()) window.ShowNotice(ToUtf8(notice_));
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
    // A question whose safe answer is Cancel offers it first.
    if (request.cancelIsDefault && HasButton(request.buttons, MessageResult::kCancel))
        box.setDefaultButton(QMessageBox::Cancel);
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

// Builds Qt's filter strings, each a description followed by its patterns in parentheses,
// separated by spaces. "Pictures (*.bmp;*.jpg)" with the pattern "*.bmp;*.jpg" becomes "Pictures
// (*.bmp *.jpg)", and "All files" with "*.*" becomes "All files (*)".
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
        // Both values are filled in by one call, so a percent sign with a digit in a description
        // is not taken for a placeholder.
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
