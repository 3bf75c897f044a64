// The language of what the program shows. Texts are written in the program in the language of
// the original resources (the dialog's own texts Chinese, the messages English) and go through
// Tr on their way to the screen; the desktop program sets a translator backed by Qt's
// translation files, so one language shows throughout. Without a translator (the tests, the
// command line) every text shows as written.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The translation of `text`, or `text` itself when the translator has none.
using Translator = std::string (*)(std::string_view text);

// Makes `translator` current (null: none) and returns the previous one.
Translator SetTranslator(Translator translator);

// `text` in the language of the user interface.
std::string Tr(std::string_view text);
// A text that may be made of lines and of "head: detail" pieces (a fixed text followed by
// facts): the whole text when the translator knows it, else each line. A line is known whole,
// as its format (hexadecimal figures "1Ah" as %Xh, whole numbers as %N), or as a known head
// before ": " whose facts are translated as far as they are known texts, formats, lists of
// them ("a, b") or a text with a remark in brackets; other facts stay as they are.
std::string TrLines(std::string_view text);
// `format` translated, with %1 and %2 replaced by `a` and `b`.
std::string TrArgs(std::string_view format, std::string_view a, std::string_view b = {});

}  // namespace platform
