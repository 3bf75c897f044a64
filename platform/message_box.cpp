#include "platform/message_box.h"

#include "platform/translate.h"

namespace platform {
namespace {

// A function-local static is built on first use, so the name can be read or set even while other
// globals are still being constructed.
std::string& NameStorage() {
    static std::string name = "quilmark";
    return name;
}

// The box used while no implementation is set: nobody is asked, so it answers what goes on
// with nothing (Cancel or No). It keeps no record, so a long-running program without a front
// end does not grow.
class DefaultMessageBox : public MessageBox {
public:
    MessageResult Show(const MessageRequest& request) override {
        switch (request.buttons) {
            case MessageButtons::kOk: return MessageResult::kOk;
            case MessageButtons::kOkCancel: return MessageResult::kCancel;
            case MessageButtons::kYesNo: return MessageResult::kNo;
            case MessageButtons::kYesNoCancel: return MessageResult::kCancel;
            case MessageButtons::kSaveDiscardCancel: return MessageResult::kCancel;
        }
        return MessageResult::kCancel;
    }
};

DefaultMessageBox g_defaultBox;
MessageBox* g_current = nullptr;

}  // namespace

MessageResult FirstButton(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk:
        case MessageButtons::kOkCancel:
            return MessageResult::kOk;
        case MessageButtons::kYesNo:
        case MessageButtons::kYesNoCancel:
            return MessageResult::kYes;
        case MessageButtons::kSaveDiscardCancel:
            return MessageResult::kCancel;
    }
    return MessageResult::kOk;
}

MessageResult DefaultButton(const MessageRequest& request) {
    if (request.cancelIsDefault && HasButton(request.buttons, MessageResult::kCancel))
        return MessageResult::kCancel;
    return FirstButton(request.buttons);
}

bool HasButton(MessageButtons buttons, MessageResult result) {
    switch (buttons) {
        case MessageButtons::kOk:
            return result == MessageResult::kOk;
        case MessageButtons::kOkCancel:
            return result == MessageResult::kOk || result == MessageResult::kCancel;
        case MessageButtons::kYesNo:
            return result == MessageResult::kYes || result == MessageResult::kNo;
        case MessageButtons::kYesNoCancel:
            return result == MessageResult::kYes || result == MessageResult::kNo ||
                   result == MessageResult::kCancel;
        case MessageButtons::kSaveDiscardCancel:
            return result == MessageResult::kSave || result == MessageResult::kDiscard ||
                   result == MessageResult::kCancel;
    }
    return false;
}

const std::string& ApplicationName() { return NameStorage(); }

void SetApplicationName(std::string_view name) { NameStorage() = std::string(name); }

MessageBox& CurrentMessageBox() {
    return g_current != nullptr ? *g_current : static_cast<MessageBox&>(g_defaultBox);
}

MessageBox* SetMessageBox(MessageBox* box) {
    MessageBox* previous = g_current;
    g_current = box;
    // Null here means the built-in box was in use; passing it back to SetMessageBox restores that
    // state, so nested replacements unwind in reverse order.
    return previous;
}

MessageResult ShowMessage(std::string_view text, MessageButtons buttons, MessageIcon icon,
                          bool cancelIsDefault) {
    MessageRequest request;
    request.title = ApplicationName();
    // In the language of the user interface, as far as the translator knows the text.
    request.text = TrLines(text);
    request.buttons = buttons;
    request.icon = icon;
    request.cancelIsDefault = cancelIsDefault;
    return CurrentMessageBox().Show(request);
}

bool ShowOutcome(const qm::Outcome& outcome) {
    for (const qm::Message& message : outcome.messages) {
        if (message.kind == qm::MessageKind::kWarning) {
            if (ShowMessage(message.text, MessageButtons::kOkCancel) != MessageResult::kOk)
                return false;
        } else {
            ShowMessage(message.text);
        }
    }
    return outcome.Ok();
}

}  // namespace platform
