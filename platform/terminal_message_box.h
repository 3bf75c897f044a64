// The message box of the command-line program. Each box becomes one line on the error stream,
// "<program>: <text>", with the text's line breaks and tabs folded into single spaces. A box
// that offers a choice (OK and Cancel, Yes and No) is answered by the first button when the user
// said so beforehand (--yes), is asked on the terminal when input is one, and is otherwise
// answered with its refusing button (Cancel, or No), so a script never goes on unasked; a second
// line then says which button answered and why. On a terminal the answer is a word in any case:
// y, yes, o, ok for OK (or Yes), n, no for Cancel (or No), c, cancel; Enter declines, and a
// declined box says so in one line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace platform {

class TerminalMessageBox : public MessageBox {
public:
    // `input` is read for answers only when `interactive` is set.
    TerminalMessageBox(std::string program, bool assumeYes, bool interactive, std::FILE* input,
                       std::FILE* output);
    // Standard input and standard error; interactive when standard input is a terminal.
    static TerminalMessageBox ForProcess(std::string program, bool assumeYes);

    MessageResult Show(const MessageRequest& request) override;

    // How many boxes have been shown, so a caller can tell a failure that said nothing.
    int ShownCount() const { return shown_; }

    // The text as one line: runs of blanks, tabs and line breaks become one space, and the
    // ends are trimmed.
    static std::string OneLine(std::string_view text);

private:
    MessageResult Ask(MessageButtons buttons);
    // The refusing button as the answer, said in one line.
    MessageResult Refused(MessageButtons buttons);

    std::string program_;
    bool assumeYes_;
    bool interactive_;
    std::FILE* input_;
    std::FILE* output_;
    int shown_ = 0;
};

}  // namespace platform
