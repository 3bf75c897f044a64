// The message box of quilmark-cli's commands: each box of the logo layer and the controller is
// one line in the program's one style, "quilmark-cli: FILE: TEXT (facts; what to do)". TEXT is
// the box's own words, as they are (users search for them); the facts name sizes, depths and
// limits in decimal, read from the picture or the ROM, and the option that helps (--convert,
// --yes, --force). Asking and answering are the terminal box's (platform/terminal_message_box.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_box.h"

namespace cli {

class CliMessageBox : public platform::MessageBox {
public:
    explicit CliMessageBox(bool assumeYes) : assumeYes_(assumeYes) {}

    platform::MessageResult Show(const platform::MessageRequest& request) override;

    // The input the next boxes are about (the ROM, or the picture while it is checked).
    void SetFile(const std::string& name) { file_ = name; }
    // The picture file the checks read (the copy of standard input for "-") and the logo's
    // module type: the facts of a refusal are read from it.
    void SetPicture(const std::string& file, std::uint8_t type) {
        picture_ = file;
        type_ = type;
    }
    int ShownCount() const { return shown_; }

private:
    bool assumeYes_;
    std::string file_;
    std::string picture_;
    std::uint8_t type_ = 0;
    int shown_ = 0;
};

// " (facts; what to do)" for the box text `text` about the picture at `picture` for the logo of
// module type `type` ("" for no picture); empty when there is nothing to add.
std::string MessageFacts(const std::string& text, const std::string& picture, std::uint8_t type);

}  // namespace cli
