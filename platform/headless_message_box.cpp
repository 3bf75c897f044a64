#include "platform/headless_message_box.h"

namespace platform {

void HeadlessMessageBox::QueueAnswer(MessageResult answer) { answers_.push_back(answer); }

MessageResult HeadlessMessageBox::Show(const MessageRequest& request) {
    MessageResult answer = DefaultButton(request);
    if (!answers_.empty()) {
        const MessageResult queued = answers_.front();
        answers_.pop_front();
        if (HasButton(request.buttons, queued)) answer = queued;
    }
    shown_.push_back(ShownMessage{request, answer});
    return answer;
}

void HeadlessMessageBox::Clear() {
    answers_.clear();
    shown_.clear();
}

}  // namespace platform
