/*
 * Shows message boxes as lines of text and takes the answers from an input stream. Show prints the
 * message, then settles the answer without asking where it can: a lone OK button, the assume-yes
 * option, or input that is not interactive. Otherwise Ask prompts until it reads an answer the box
 * offers or the input ends. RefusingButton supplies the declining answer for Enter, end of input
 * and non-interactive runs alike, so silence never agrees to a question.
 */
#include "platform/terminal_message_box.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace platform {
namespace {

// The button that declines: what a box answers when nobody can be asked.
MessageResult RefusingButton(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk:
            return MessageResult::kOk;
        case MessageButtons::kOkCancel:
        case MessageButtons::kYesNoCancel:
        case MessageButtons::kSaveDiscardCancel:
            return MessageResult::kCancel;
        case MessageButtons::kYesNo:
            return MessageResult::kNo;
    }
    return MessageResult::kCancel;
}

// The capital N marks what Enter gives. An OK/Cancel box is put as a yes/no question, and Ask maps
// the reply back to kOk or kCancel.
const char* Choices(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOkCancel:
            return "continue? [y/N] ";
        case MessageButtons::kYesNo:
            return "[y/N] ";
        case MessageButtons::kYesNoCancel:
            return "[y]es / [n]o / [c]ancel: ";
        case MessageButtons::kSaveDiscardCancel:
            return "[s]ave / [d]iscard / [c]ancel: ";
        case MessageButtons::kOk:
            break;
    }
    return "";
}

const char* ButtonName(MessageResult result) {
    switch (result) {
        case MessageResult::kOk: return "OK";
        case MessageResult::kCancel: return "Cancel";
        case MessageResult::kYes: return "Yes";
        case MessageResult::kNo: return "No";
        case MessageResult::kSave: return "Save";
        case MessageResult::kDiscard: return "Discard";
    }
    return "Cancel";
}

}  // namespace

TerminalMessageBox::TerminalMessageBox(std::string program, bool assumeYes, bool interactive,
                                       std::FILE* input, std::FILE* output)
    : program_(std::move(program)),
      assumeYes_(assumeYes),
      interactive_(interactive),
      input_(input),
      output_(output) {}

// Only standard input decides whether someone can be asked. Messages and prompts go to stderr,
// which keeps them out of redirected standard output.
TerminalMessageBox TerminalMessageBox::ForProcess(std::string program, bool assumeYes) {
    return TerminalMessageBox(std::move(program), assumeYes, ::isatty(STDIN_FILENO) == 1, stdin,
                              stderr);
}

// Folds each run of blanks and line breaks into one space. The space is held back until another
// character follows, so leading and trailing runs vanish: " Save\r\n\tfile? " becomes "Save
// file?".
std::string TerminalMessageBox::OneLine(std::string_view text) {
    std::string line;
    bool pendingSpace = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace) line += ' ';
        pendingSpace = false;
        line += c;
    }
    return line;
}

MessageResult TerminalMessageBox::Show(const MessageRequest& request) {
    ++shown_;
    std::fprintf(output_, "%s: %s\n", program_.c_str(), OneLine(request.text).c_str());
    std::fflush(output_);
    // A lone OK needs no answer, so this comes before the other cases and no "answered" line is
    // printed.
    if (request.buttons == MessageButtons::kOk) return MessageResult::kOk;
    // Tested before interactive_, so the option also answers at a terminal, without a prompt.
    if (assumeYes_) return FirstButton(request.buttons);
    if (!interactive_ || input_ == nullptr) {
        const MessageResult answer = RefusingButton(request.buttons);
        std::fprintf(output_,
                     "%s: answered %s: standard input is not a terminal (--yes answers %s)\n",
                     program_.c_str(), ButtonName(answer),
                     ButtonName(FirstButton(request.buttons)));
        std::fflush(output_);
        return answer;
    }
    return Ask(request.buttons);
}

MessageResult TerminalMessageBox::Ask(MessageButtons buttons) {
    for (;;) {
        std::fprintf(output_, "%s: %s", program_.c_str(), Choices(buttons));
        // The prompt has no newline to push it out of a line-buffered stream, so it is flushed
        // before the read blocks.
        std::fflush(output_);
        char line[64];
        if (std::fgets(line, sizeof line, input_) == nullptr) {
            // End of input: nobody is left to answer.
            std::fputc('\n', output_);
            return Refused(buttons);
        }
        // Drop the rest of an overlong line so it is not taken as the next answer.
        if (std::strchr(line, '\n') == nullptr) {
            // An int, because EOF must stay distinct from every character value. A last line that
            // ends without a newline meets EOF here, and its word is still used.
            int c;
            while ((c = std::fgetc(input_)) != EOF && c != '\n') {
            }
        }
        // The answer is one word in any case; an empty line (Enter) declines.
        std::string word;
        for (const char* p = line; *p != '\0'; ++p) {
            if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
                // Only the first word counts: " Yes please" gives "yes".
                if (!word.empty()) break;
                continue;
            }
            // The cast keeps bytes above 127 from reaching tolower as negative values, for which
            // its behaviour is undefined.
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
        const bool okCancel = buttons == MessageButtons::kOkCancel;
        std::optional<MessageResult> result;
        if (word.empty()) result = RefusingButton(buttons);
        else if (word == "o" || word == "ok") result = MessageResult::kOk;
        else if (word == "y" || word == "yes") result = okCancel ? MessageResult::kOk : MessageResult::kYes;
        else if (word == "n" || word == "no") result = okCancel ? MessageResult::kCancel : MessageResult::kNo;
        else if (word == "c" || word == "cancel") result = MessageResult::kCancel;
        else if (word == "s" || word == "save") result = MessageResult::kSave;
        else if (word == "d" || word == "discard") result = MessageResult::kDiscard;
        // An unknown word, or an answer the box lacks such as "s" for kYesNo, asks again.
        if (result && HasButton(buttons, *result)) {
            // Only the declining answer is echoed: for kYesNoCancel, "c" prints "answered Cancel"
            // while "n" returns kNo with no further output.
            if (*result == RefusingButton(buttons)) return Refused(buttons);
            return *result;
        }
    }
}

MessageResult TerminalMessageBox::Refused(MessageButtons buttons) {
    const MessageResult answer = RefusingButton(buttons);
    std::fprintf(output_, "%s: answered %s\n", program_.c_str(), ButtonName(answer));
    std::fflush(output_);
    return answer;
}

}  // namespace platform
