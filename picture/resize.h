// Fitting a picture into a logo's fixed size. The picture is first laid over the background
// colour (its alpha blended in linear light), then scaled with a Catmull-Rom filter (stb's
// resizer): a photo in linear light (sRGB decoded and encoded on the way), which keeps its
// brightness; flat artwork in the sRGB values themselves, as ImageMagick and most tools resize,
// which keeps thin dark strokes and text as heavy as they were drawn (in linear light they come
// out thinner and paler). Which one a picture is, is told from its content unless the caller
// says (LooksLikeArtwork).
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

// What the picture is, for the light it is resized in: kAuto tells it from the content.
enum class Content : std::uint8_t { kAuto, kPhoto, kArtwork };

// "auto", "photo", "artwork".
std::optional<Content> ParseContent(std::string_view text);

// Flat artwork: at least half of the pixels have a right-hand neighbour of exactly their colour
// (flat fields; a photo's grain and gradients leave few such pairs), and there are at most 1024
// colours (a smooth photo stored as JPEG has flat patches too, but tens of thousands of
// colours). Every fourth row is looked at.
bool LooksLikeArtwork(const RgbaImage& image);

// "#RRGGBB", "RRGGBB", "#RGB" or one of black, white, grey/gray, red, green, blue.
std::optional<Rgb> ParseColor(std::string_view text);

// `source` into an opaque `width` x `height` picture. False with `error` when stb refuses.
bool FitPicture(const RgbaImage& source, std::uint32_t width, std::uint32_t height, Fit fit,
                Rgb background, RgbaImage& out, std::string& error,
                Content content = Content::kAuto);

// Lays `image` over `background` (linear-light blending); every alpha becomes 255.
void FlattenOnto(RgbaImage& image, Rgb background);

}  // namespace picture
