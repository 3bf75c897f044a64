// The program's translations (translations/quilmark_zh_CN.ts and quilmark_en.ts) as a table made
// from the .ts files when the tree is built, for a front end without Qt's translation system
// (the browser page). The desktop program reads the same files through Qt.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct TranslationEntry {
    const char* source;
    const char* translation;
};

// The entries of the Chinese or the English translation.
std::span<const TranslationEntry> TranslationTable(bool chinese);

// Translators for platform::SetTranslator: the text in Chinese or in English (as written when
// the table has no entry for it).
std::string TranslateToChinese(std::string_view text);
std::string TranslateToEnglish(std::string_view text);
