// The message box every layer above the ROM library reports through. A box has a text, a set of
// buttons and an icon, carries the application's name as its title and returns the button
// pressed. One process-wide implementation is current at a time: headless (scripted answers,
// for tests), a terminal one for the CLI, or the Qt one for the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/outcome.h"

namespace platform {

// kSaveDiscardCancel: the question before unsaved work would be lost.
enum class MessageButtons : std::uint8_t { kOk, kOkCancel, kYesNo, kYesNoCancel, kSaveDiscardCancel };
enum class MessageIcon : std::uint8_t { kWarning, kQuestion, kInformation, kError };
enum class MessageResult : std::uint8_t { kOk, kCancel, kYes, kNo, kSave, kDiscard };

struct MessageRequest {
    std::string title;
    std::string text;
    MessageButtons buttons = MessageButtons::kOk;
    MessageIcon icon = MessageIcon::kWarning;
    // Cancel, not the first button, is the default (where the buttons have a Cancel).
    bool cancelIsDefault = false;
};

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows the box modally and returns the button pressed (one of request.buttons).
    virtual MessageResult Show(const MessageRequest& request) = 0;
};

// What a box answers when it is dismissed without a choice: the first button of a set, and
// Cancel for the unsaved-work question (nothing is lost or written by dismissing it).
MessageResult FirstButton(MessageButtons buttons);
// The button a box offers as its default: Cancel when the request makes it the default, else
// the first button.
MessageResult DefaultButton(const MessageRequest& request);
// True when `result` is one of the buttons of `buttons`.
bool HasButton(MessageButtons buttons, MessageResult result);

// The application's name, the title of every box. "quilmark" until set.
const std::string& ApplicationName();
void SetApplicationName(std::string_view name);

// The current implementation. Until one is set (or after setting null) a process-wide default
// box is current, which answers every box with its safe button: OK where OK is the only one,
// else Cancel or No, so nothing is ever overwritten or gone on with unasked.
MessageBox& CurrentMessageBox();
// Makes `box` current and returns the previous one (null when it was the built-in default).
// The caller keeps ownership of `box` and must reset it before `box` dies.
MessageBox* SetMessageBox(MessageBox* box);

// Shows a box through the current implementation, titled with the application's name. With
// no icon asked for a box shows the warning icon.
MessageResult ShowMessage(std::string_view text, MessageButtons buttons = MessageButtons::kOk,
                          MessageIcon icon = MessageIcon::kWarning, bool cancelIsDefault = false);

// Shows an outcome of a lower layer, message by message: each warning asked OK/Cancel (Cancel
// ends it), each error shown with OK. True when the operation may go on: every warning was
// answered OK and nothing refused.
bool ShowOutcome(const qm::Outcome& outcome);

}  // namespace platform
