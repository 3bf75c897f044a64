// What an operation has to say to the person who asked for it, as a value: the messages in the
// order they are to be shown, and whether the operation went through. The layers below the front
// ends never show a box; they return one of these, and the front end shows each message (the
// dialog in its boxes, the command line as lines and prompts) and asks where a message asks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm {

enum class MessageKind : std::uint8_t {
    kWarning,  // asked OK/Cancel: Cancel abandons the operation without a further message
    kError,    // shown with OK
};

struct Message {
    MessageKind kind = MessageKind::kError;
    std::string text;
};

struct Outcome {
    std::vector<Message> messages;
    // The operation did not go through; its reason, when it has one, is the last error.
    bool refused = false;

    bool Ok() const { return !refused; }
    Outcome& Warn(std::string text) {
        messages.push_back({MessageKind::kWarning, std::move(text)});
        return *this;
    }
    // An error that does not end the operation (a module found missing while others are found).
    Outcome& Note(std::string text) {
        messages.push_back({MessageKind::kError, std::move(text)});
        return *this;
    }
    Outcome& Refuse(std::string text) {
        Note(std::move(text));
        refused = true;
        return *this;
    }
    // Refused without a message of its own (the caller knows why, or nothing is to be said).
    Outcome& Refuse() {
        refused = true;
        return *this;
    }
    // This outcome's messages followed by `next`'s; refused when either is.
    Outcome& Append(const Outcome& next) {
        messages.insert(messages.end(), next.messages.begin(), next.messages.end());
        refused = refused || next.refused;
        return *this;
    }
    // The reason of a refusal: its last error, or empty.
    std::string Reason() const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->kind == MessageKind::kError) return it->text;
        return {};
    }
};

}  // namespace qm
