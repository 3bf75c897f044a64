// Fuzz target: the whole replace flow of the controller from ROM bytes and picture bytes, as the
// command line runs it. A replace that succeeds must leave a ROM whose checksums all hold and
// whose new logo the logo load reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/ccl.h"
#include "common/bytes.h"
#include "logo/rom_info.h"
#include "platform/clock.h"
#include "platform/headless_message_box.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

namespace {

std::string WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

// The folder of this process's files; it goes with the process (a replay run ends through exit).
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        path = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
        path /= "qm-replace-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& Folder() {
    static const ScratchFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Byte 0: bit 0 the small logo, bit 1 no conversion, bits 2-3 the picture's ending; byte 1:
    // the answers of up to 8 boxes; bytes 2-5: the ROM's length; then the ROM, then the picture.
    if (size < 6) return 0;
    const bool small = (data[0] & 1) != 0;
    static const char* const kEndings[] = {".bmp", ".jpg", ".pcx", ".bmp"};
    const char* ending = kEndings[(data[0] >> 2) & 3];
    const std::size_t romLength = std::min<std::size_t>(qm::LoadLe32(data + 2), size - 6);
    const std::string rom = WriteFile(Folder() / "in.rom", data + 6, romLength);
    const std::string picture =
        WriteFile(Folder() / (std::string("picture") + ending), data + 6 + romLength, size - 6 - romLength);

    platform::SetFixedClock(platform::LocalDateTime{2026, 12, 22, 11, 30, 0});
    platform::HeadlessMessageBox box;
    platform::ScopedMessageBox scope(box);
    for (int i = 0; i < 8; ++i)
        box.QueueAnswer((data[1] >> i) & 1 ? platform::MessageResult::kCancel
                                           : platform::MessageResult::kOk);
    ReplaceRequest request;
    request.logoType = small ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM;
    request.convert = (data[0] & 2) == 0;
    const std::uint8_t type = request.logoType;
    {
        CCL controller;
        if (controller.OpenRom(rom).Ok()) {
            controller.SelectLogo(type);
            const bool present = small ? controller.HasSmallLogo() : controller.HasOemLogo();
            if (present && CclReplaceAndKeep(controller, request, picture)) {
                const std::span<const std::uint8_t> bytes = controller.RomBytes();
                if (bytes.empty()) std::abort();
                if (!RomCheckSums(bytes).Ok()) std::abort();
                if (!controller.SelectLogo(type).Ok()) std::abort();
            }
        }
    }
    return 0;
}
