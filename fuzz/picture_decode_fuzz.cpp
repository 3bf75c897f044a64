// Fuzz target: any bytes through the picture decoders (the format told from the content, as
// for a file a user gives).
#include <cstdint>
#include <span>
#include <string>

#include "picture/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picture::RgbaImage image;
    std::string error;
    (void)picture::DecodePicture(std::span<const std::uint8_t>(data, size), image, error);
    // A scaled JPEG decode takes its own path through the library.
    (void)picture::DecodePicture(std::span<const std::uint8_t>(data, size), image, error,
                                 picture::DecodeHint{8, 8});
    return 0;
}
