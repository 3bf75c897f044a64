// The command-line message box: one line per box on the error stream, and who answers a box
// that offers a choice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/terminal_message_box.h"

namespace {

using platform::MessageButtons;
using platform::MessageRequest;
using platform::MessageResult;
using platform::TerminalMessageBox;

constexpr char kW2[] =
    "Warning: It may be generated unexpected error \n\tbecause the image Size not be 640x480,\n\t"
    "800x600, or 1024x768 .";

// Runs one box with `input` as what the user types and returns its answer and what it printed.
struct Outcome {
    MessageResult answer;
    std::string printed;
};
Outcome ShowBox(MessageButtons buttons, bool assumeYes, bool interactive, const std::string& input) {
    std::string typed = input;
    std::FILE* in = fmemopen(typed.data(), typed.size() + 1, "r");
    char* printed = nullptr;
    std::size_t printedSize = 0;
    std::FILE* out = open_memstream(&printed, &printedSize);
    TerminalMessageBox box("quilmark-cli", assumeYes, interactive, in, out);
    MessageRequest request;
    request.text = kW2;
    request.buttons = buttons;
    const MessageResult answer = box.Show(request);
    std::fclose(out);
    std::fclose(in);
    Outcome outcome{answer, std::string(printed, printedSize)};
    std::free(printed);
    return outcome;
}

TEST(TerminalMessageBox, FoldsBreaksAndTabsIntoOneLine) {
    EXPECT_EQ(TerminalMessageBox::OneLine(kW2),
              "Warning: It may be generated unexpected error because the image Size not be "
              "640x480, 800x600, or 1024x768 .");
    EXPECT_EQ(TerminalMessageBox::OneLine("  a\n\n\tb  "), "a b");
    const Outcome o = ShowBox(MessageButtons::kOk, false, false, "");
    EXPECT_EQ(o.answer, MessageResult::kOk);
    EXPECT_EQ(o.printed, "quilmark-cli: " + TerminalMessageBox::OneLine(kW2) + "\n");
}

TEST(TerminalMessageBox, WhoAnswersAChoice) {
    struct Case {
        MessageButtons buttons;
        bool assumeYes;
        bool interactive;
        const char* typed;
        MessageResult answer;
    };
    const Case cases[] = {
        // Nobody to ask: the refusing button, whatever input holds.
        {MessageButtons::kOkCancel, false, false, "o\n", MessageResult::kCancel},
        {MessageButtons::kYesNo, false, false, "y\n", MessageResult::kNo},
        // --yes answers the first button without reading input.
        {MessageButtons::kOkCancel, true, true, "c\n", MessageResult::kOk},
        {MessageButtons::kYesNoCancel, true, false, "", MessageResult::kYes},
        // On a terminal the user answers; an answer that is no button is asked again.
        {MessageButtons::kOkCancel, false, true, "c\n", MessageResult::kCancel},
        {MessageButtons::kOkCancel, false, true, "maybe\n ok\n", MessageResult::kOk},
        {MessageButtons::kOkCancel, false, true, "yes\n", MessageResult::kOk},
        {MessageButtons::kYesNoCancel, false, true, "N\n", MessageResult::kNo},
        // y, yes, n, no in any case answer OK and Cancel; Enter is Cancel.
        {MessageButtons::kOkCancel, false, true, "Y\n", MessageResult::kOk},
        {MessageButtons::kOkCancel, false, true, "YeS\n", MessageResult::kOk},
        {MessageButtons::kOkCancel, false, true, "n\n", MessageResult::kCancel},
        {MessageButtons::kOkCancel, false, true, "No\n", MessageResult::kCancel},
        {MessageButtons::kOkCancel, false, true, "\n", MessageResult::kCancel},
        {MessageButtons::kOkCancel, false, true, "nope\n\n", MessageResult::kCancel},
        {MessageButtons::kYesNo, false, true, "YES\n", MessageResult::kYes},
        // End of input before an answer: Cancel.
        {MessageButtons::kOkCancel, false, true, "", MessageResult::kCancel},
    };
    for (const Case& c : cases) {
        const Outcome o = ShowBox(c.buttons, c.assumeYes, c.interactive, c.typed);
        EXPECT_EQ(o.answer, c.answer) << "typed '" << c.typed << "'";
        EXPECT_EQ(o.printed.rfind("quilmark-cli: Warning:", 0), 0u) << o.printed;
    }
}

TEST(TerminalMessageBox, ACancelOnTheTerminalPrintsOneLine) {
    const std::string box = "quilmark-cli: " + TerminalMessageBox::OneLine(kW2) + "\n";
    EXPECT_EQ(ShowBox(MessageButtons::kOkCancel, false, true, "\n").printed,
              box + "quilmark-cli: continue? [y/N] quilmark-cli: answered Cancel\n");
    EXPECT_EQ(ShowBox(MessageButtons::kOkCancel, false, true, "y\n").printed,
              box + "quilmark-cli: continue? [y/N] ");
}

TEST(TerminalMessageBox, AnAnswerForNobodySaysWhichButtonAndWhy) {
    const std::string box = "quilmark-cli: " + TerminalMessageBox::OneLine(kW2) + "\n";
    EXPECT_EQ(ShowBox(MessageButtons::kOkCancel, false, false, "").printed,
              box + "quilmark-cli: answered Cancel: standard input is not a terminal (--yes "
                    "answers OK)\n");
    EXPECT_EQ(ShowBox(MessageButtons::kYesNo, false, false, "").printed,
              box + "quilmark-cli: answered No: standard input is not a terminal (--yes "
                    "answers Yes)\n");
    // --yes and an OK-only box print the box alone.
    EXPECT_EQ(ShowBox(MessageButtons::kOkCancel, true, false, "").printed, box);
    EXPECT_EQ(ShowBox(MessageButtons::kOk, false, false, "").printed, box);
}

}  // namespace
