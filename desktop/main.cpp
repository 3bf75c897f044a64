// quilmark: the desktop program. Runs the main dialog on Qt 6 Widgets.
//
//   quilmark [ROM]
//   quilmark --help | --version
//
// Exactly one argument names a ROM to open at start. --help and --version print and exit 0
// without a display. Without a display the program says so on one line and exits with status 1.
#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/change_logo_app.h"
#include "common/version.h"
#include "platform/file_dialog.h"
#include "platform/headless_message_box.h"
#include "platform/message_box.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_language.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// While the application connects to the display, Qt's platform messages are held back: when
// no display can be opened, one line says so instead of Qt's lines and its abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "quilmark: cannot open a window: no display could be opened%s%s%s\n",
                     display != nullptr ? " (DISPLAY=" : "", display != nullptr ? display : "",
                     display != nullptr ? ")" : "");
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

constexpr char kUsage[] =
    "Usage: quilmark [ROM]\n"
    "       quilmark --help | --version\n"
    "\n"
    "The desktop program of Quilmark, which %s.\n"
    "Opens ROM, a ZOQBIOS 8 ROM image, when it is given. The command-line program\n"
    "quilmark-cli does the same work without a window.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "The texts are Chinese under a zh* locale and English otherwise; the Language menu\n"
    "changes them and the choice is kept. QUILMARK_LANG=zh or en overrides both.\n";

}  // namespace

int main(int argc, char** argv) {
    // The words after the program name as the shell gave them, before Qt takes its own options.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::string program = argc > 0 ? argv[0] : "quilmark";
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::printf(kUsage, quilmark::kProgramSummary);
        return 0;
    }
    if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "-V")) {
        std::printf("quilmark %s\n", quilmark::kVersion);
        return 0;
    }

    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "quilmark: cannot open a window: no display (DISPLAY is not set); "
                     "quilmark-cli works without one\n");
        return 1;
    }
    qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setApplicationName(QStringLiteral("quilmark"));
    QApplication::setOrganizationName(QStringLiteral("quilmark"));
    QApplication::setDesktopFileName(QStringLiteral("quilmark"));
    QApplication::setWindowIcon(platform::qt::QtDialogWindow::LoadIcon(128));

    // The language: QUILMARK_LANG, else the choice made in the program, else the locale. Chinese
    // needs a font that shows it; without one the texts are English, and the window says so.
    platform::qt::Languages languages;
    platform::qt::Language language = platform::qt::ChooseLanguage(
        std::getenv("QUILMARK_LANG"),
        QSettings().value(QLatin1String(platform::qt::kLanguageSetting)).toString(),
        QLocale::system().name());
    QString notice;
    if (language == platform::qt::Language::kChinese && !platform::qt::ChineseFontAvailable()) {
        language = platform::qt::Language::kEnglish;
        notice = platform::qt::NoChineseFontNotice();
        std::fprintf(stderr, "quilmark: %s\n", notice.toLocal8Bit().constData());
    }
    languages.Use(language);

    platform::qt::QtMessageBox box;
    platform::ScopedMessageBox boxScope(box);
    platform::qt::QtFileDialog files;
    platform::ScopedFileDialog filesScope(files);
    platform::qt::QtDialogHost host;
    host.SetLanguages(&languages);
    host.SetNotice(notice);

    // QUILMARK_SCREENSHOT=FILE: once the window is up, choose the first logo kind offered (and
    // drop the picture QUILMARK_SCREENSHOT_PICTURE names on the window, if set; size the window
    // to QUILMARK_SCREENSHOT_SIZE=WxH and zoom the preview to QUILMARK_SCREENSHOT_ZOOM=N, if
    // set), save a picture of the window to FILE and close (used by scripts/screenshot.sh).
    if (const char* shot = std::getenv("QUILMARK_SCREENSHOT"); shot != nullptr && *shot != '\0') {
        const QString path = QString::fromLocal8Bit(shot);
        const char* dropped = std::getenv("QUILMARK_SCREENSHOT_PICTURE");
        const QString picture = dropped != nullptr ? QString::fromLocal8Bit(dropped) : QString();
        const char* size = std::getenv("QUILMARK_SCREENSHOT_SIZE");
        const char* zoom = std::getenv("QUILMARK_SCREENSHOT_ZOOM");
        int width = 0, height = 0;
        if (size != nullptr) std::sscanf(size, "%dx%d", &width, &height);
        const int zoomBy = zoom != nullptr ? std::atoi(zoom) : 0;
        host.SetAfterShow([path, picture, width, height, zoomBy](platform::qt::QtDialogWindow& window) {
            if (width > 0 && height > 0) window.resize(width, height);
            if (zoomBy > 0) window.SetZoom(zoomBy);
            for (int id : {1009, 1010}) {
                if (auto* radio = qobject_cast<QAbstractButton*>(window.Control(id));
                    radio != nullptr && radio->isVisible()) {
                    radio->click();
                    break;
                }
            }
            if (!picture.isEmpty()) {
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(picture)});
                QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(&window, &enter);
                QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(&window, &drop);
            }
            QTimer::singleShot(300, &window, [&window, path] {
                if (!window.grab().save(path))
                    std::fprintf(stderr, "quilmark: cannot write %s\n", path.toLocal8Bit().constData());
                window.close();
            });
        });
    }

    // Whatever escapes InitInstance ends the program with one line and status 1, also shown in a
    // box, as quilmark-cli says it (never an abort).
    std::string failure;
    try {
        CChangeLogoApp theApp;
        theApp.InitInstance(program, arguments, host);
        return 0;
    } catch (const std::bad_alloc&) {
        failure = "out of memory; nothing written";
    } catch (const std::exception& e) {
        failure = std::string("unexpected error: ") + e.what() + "; nothing written";
    } catch (...) {
        failure = "unexpected error; nothing written";
    }
    std::fprintf(stderr, "quilmark: %s\n", failure.c_str());
    try {
        platform::ShowMessage(failure, platform::MessageButtons::kOk, platform::MessageIcon::kError);
    } catch (...) {
        // The line on stderr stands.
    }
    return 1;
}
