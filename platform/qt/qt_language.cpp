/*
 * Picks the program's language, checks that a font can show Chinese, and connects Qt's
 * translations to the platform layer. Constructing Languages registers TranslateWithQt with
 * platform::SetTranslator, and Use then swaps the translators installed in the application, which
 * TranslateWithQt consults on each call. The application object therefore holds the state the two
 * share.
 */
#include "platform/qt/qt_language.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QRawFont>

#include <string>
#include <string_view>

#include "platform/translate.h"

namespace platform::qt {
namespace {

// The view need not end in a NUL, which Qt's translate needs, so the text is copied first. Text
// with no translation comes back unchanged.
std::string TranslateWithQt(std::string_view text) {
    const QByteArray source(text.data(), static_cast<qsizetype>(text.size()));
    return QCoreApplication::translate("quilmark", source.constData()).toUtf8().toStdString();
}

}  // namespace

QString LanguageCode(Language language) {
    return language == Language::kChinese ? QStringLiteral("zh_CN") : QStringLiteral("en");
}

// Only the prefix counts, so "zh_TW" also gives kChinese; an empty value gives none.
std::optional<Language> LanguageOfSetting(const QString& value) {
    if (value.startsWith(QLatin1String("zh"), Qt::CaseInsensitive)) return Language::kChinese;
    if (value.startsWith(QLatin1String("en"), Qt::CaseInsensitive)) return Language::kEnglish;
    return std::nullopt;
}

// A value that names no language falls through to the next source: environment "fr" with saved
// "en" gives English even under a zh_CN locale.
Language ChooseLanguage(const char* environment, const QString& saved, const QString& localeName) {
    if (environment != nullptr)
        if (const auto chosen = LanguageOfSetting(QString::fromLocal8Bit(environment))) return *chosen;
    if (const auto chosen = LanguageOfSetting(saved)) return *chosen;
    return localeName.startsWith(QLatin1String("zh")) ? Language::kChinese : Language::kEnglish;
}

bool ChineseFontAvailable() {
    // Every character the Chinese texts use is in the CJK Unified Ideographs block or the
    // full-width forms; a font of the system's for Simplified Chinese that has the common
    // ones of both is enough.
    const QString sample = QStringLiteral("读取图像替换另存为关闭浏览保存：，");
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        const QRawFont font = QRawFont::fromFont(QFont(family), QFontDatabase::SimplifiedChinese);
        // One family must cover the whole sample by itself; characters spread over two families do
        // not count.
        bool all = font.isValid();
        for (const QChar c : sample) all = all && font.supportsCharacter(c);
        if (all) return true;
    }
    return false;
}

QString NoChineseFontNotice() {
    return QStringLiteral(
        "No font on this system shows Chinese, so the texts are English (install "
        "fonts-noto-cjk for Chinese).");
}

Languages::Languages() { platform::SetTranslator(TranslateWithQt); }

Languages::~Languages() {
    platform::SetTranslator(nullptr);
    QCoreApplication::removeTranslator(&ours_);
    QCoreApplication::removeTranslator(&qt_);
}

bool Languages::Use(Language language) {
    QCoreApplication::removeTranslator(&ours_);
    QCoreApplication::removeTranslator(&qt_);
    // Set before loading, so Current() reports the requested language even when Use returns false.
    current_ = language;
    const QString code = LanguageCode(language);
    const bool loaded = ours_.load(QStringLiteral(":/translations/quilmark_") + code);
    if (loaded) QCoreApplication::installTranslator(&ours_);
    // Qt's own texts (the buttons of its boxes, its file dialog): English is Qt's own language.
    if (language != Language::kEnglish &&
        qt_.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_);
    // Covers the program's own translations only; failing to load Qt's does not change the result.
    return loaded;
}

}  // namespace platform::qt
