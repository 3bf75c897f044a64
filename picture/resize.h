// Fitting a picture into a logo's fixed size. The picture is first laid over the background
// colour (its alpha blended in linear light), then scaled with a Catmull-Rom filter in linear
// light (stb's resizer, sRGB decoded and encoded on the way).
//
//   letterbox  the whole picture, as large as fits, centred; the rest is background
//   crop       the picture fills the logo; what sticks out on two sides is cut off, centred
//   stretch    the picture fills the logo; its proportions change
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "picture/image.h"

namespace picture {

enum class Fit : std::uint8_t { kLetterbox, kCrop, kStretch };

// "letterbox", "crop", "stretch".
std::optional<Fit> ParseFit(std::string_view text);

// "#RRGGBB", "RRGGBB", "#RGB" or one of black, white, grey/gray, red, green, blue.
std::optional<Rgb> ParseColor(std::string_view text);

// `source` into an opaque `width` x `height` picture. False with `error` when stb refuses.
bool FitPicture(const RgbaImage& source, std::uint32_t width, std::uint32_t height, Fit fit,
                Rgb background, RgbaImage& out, std::string& error);

// Lays `image` over `background` (linear-light blending); every alpha becomes 255.
void FlattenOnto(RgbaImage& image, Rgb background);

}  // namespace picture
