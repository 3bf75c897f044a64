// The preview beside the dialog: a logo as the firmware will show it, on its screen, with its
// format, size and colour count. A logo in the ROM is shown as Save image writes it (a GRFX
// logo as its 16-colour BMP); a new picture as Replace will store it (a 16-colour BMP that
// becomes GRFX keeps six bits of each colour).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/change_logo_resources.h"
#include "common/bytes.h"
#include "platform/dialog.h"

// Reads the picture file at `path` whole into `bytes`; false for a missing, empty or unreadable
// file and for one larger than any picture the dialog converts or shows (64 MiB).
bool ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// The screen a logo of module `type` is shown on: 640*480 for the full-screen logo, 640*80 for
// the small one.
void LogoScreen(std::uint8_t type, std::uint32_t& width, std::uint32_t& height);

// The preview of a logo body as the ROM holds it, its caption in the user interface's language. False (and `out`
// empty) when it is in no format the picture layer reads.
bool PreviewOfLogo(qm::ByteSpan body, std::uint8_t type, platform::PreviewPicture& out);

// The preview of the picture file at `path` as Replace would store it for module `type`;
// `toGrfx` says that a 16-colour BMP will be turned into GRFX.
bool PreviewOfPicture(const std::string& path, std::uint8_t type, bool toGrfx,
                      platform::PreviewPicture& out);
