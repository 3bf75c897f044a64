// Fuzz target: the new-picture checks under every format code and both logo kinds, with the
// size warnings answered OK or Cancel as the input says. A picture the checks accept must give a
// body that the logo load recognises as the format it goes in as.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "platform/headless_message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Byte 0: format code (0 to 4) and logo kind; byte 1: the answers of up to 8 boxes.
    const auto code = static_cast<LogoFormat>(data[0] % 5);
    const std::uint8_t type = (data[0] / 5) % 2 == 1 ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM;
    platform::HeadlessMessageBox box;
    platform::ScopedMessageBox scope(box);
    for (int i = 0; i < 8; ++i)
        box.QueueAnswer((data[1] >> i) & 1 ? platform::MessageResult::kCancel
                                           : platform::MessageResult::kOk);

    CLogo logo;
    const qm::Outcome checked =
        logo.CheckPictureFile(std::vector<std::uint8_t>(data + 2, data + size), code, type);
    // The warnings answered as the input says, as a front end asks them.
    bool answered = checked.Ok();
    for (const qm::Message& m : checked.messages)
        if (answered && m.kind == qm::MessageKind::kWarning)
            answered = platform::ShowMessage(m.text, platform::MessageButtons::kOkCancel) ==
                       platform::MessageResult::kOk;
    if (answered) {
        if (!logo.BuildGrfx()) std::abort();
        const LogoFormat format = logo.m_nFormat;
        const LogoFormat expected = format == LOGO_GRFX                          ? LOGO_GRFX
                                    : format == LOGO_BMP || format == LOGO_BMP16 ? LOGO_BMP
                                                                                 : format;
        if (DetectLogoFormat({logo.m_pBody, logo.m_nBodySize}) != expected) std::abort();
    }
    return 0;
}
