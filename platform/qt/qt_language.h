// The language of the desktop program, through Qt's translation system: the program's own
// translations (translations/quilmark_*.ts, compiled to .qm and built into the program) and
// Qt's for its own dialogs and buttons. One language throughout: the dialog's texts go through
// platform::Tr, which asks the translations loaded here.
#pragma once

#include <QString>
#include <QTranslator>

#include <optional>

namespace platform::qt {

enum class Language { kChinese, kEnglish };

// "zh_CN" or "en", as the translation files are named.
QString LanguageCode(Language language);
// The language a setting names: zh... Chinese, en... English; none for anything else.
std::optional<Language> LanguageOfSetting(const QString& value);
// QUILMARK_LANG (`environment`, may be null) when it names a language; else the choice saved
// in the program (`saved`); else the system locale (`localeName`, as QLocale names it): zh...
// Chinese, anything else English.
Language ChooseLanguage(const char* environment, const QString& saved, const QString& localeName);
// True when a font on the system covers every character of the Chinese texts.
bool ChineseFontAvailable();
// What the program says, once, when no font shows Chinese and it falls back to English.
QString NoChineseFontNotice();

// The translations in use. Use installs those of a language in the application; the
// translator of platform::Tr asks them.
class Languages {
public:
    Languages();
    ~Languages();
    Languages(const Languages&) = delete;
    Languages& operator=(const Languages&) = delete;

    // Loads and installs `language`'s translations; false when the program's own cannot be
    // loaded (the texts then show as written).
    bool Use(Language language);
    Language Current() const { return current_; }

private:
    QTranslator ours_;
    QTranslator qt_;
    Language current_ = Language::kEnglish;
};

// The key of the saved choice in the program's settings.
inline constexpr char kLanguageSetting[] = "language";

}  // namespace platform::qt
