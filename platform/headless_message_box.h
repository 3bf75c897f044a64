// A message box without a display: answers come from a queue the test fills, and every box
// shown is recorded with its title, text, buttons, icon and the answer it gave.
#pragma once

#include <deque>
#include <vector>

#include "platform/message_box.h"

namespace platform {

struct ShownMessage {
    MessageRequest request;
    MessageResult answer = MessageResult::kOk;
};

class HeadlessMessageBox : public MessageBox {
public:
    // Queues the answer of a coming box. A box takes the oldest queued answer; with an empty
    // queue, or when the queued answer is not one of its buttons, it answers its first button
    // (the queued answer is used up either way).
    void QueueAnswer(MessageResult answer);
    MessageResult Show(const MessageRequest& request) override;

    const std::vector<ShownMessage>& Shown() const { return shown_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    void Clear();

private:
    std::deque<MessageResult> answers_;
    std::vector<ShownMessage> shown_;
};

// Makes a box current for the life of the scope and puts the previous one back afterwards.
class ScopedMessageBox {
public:
    explicit ScopedMessageBox(MessageBox& box) : previous_(SetMessageBox(&box)) {}
    ~ScopedMessageBox() { SetMessageBox(previous_); }
    ScopedMessageBox(const ScopedMessageBox&) = delete;
    ScopedMessageBox& operator=(const ScopedMessageBox&) = delete;

private:
    MessageBox* previous_;
};

}  // namespace platform
