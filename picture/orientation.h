// The orientation a camera records in a JPEG's Exif data (APP1 "Exif\0\0", a TIFF structure
// whose first directory may hold tag 0x0112): how the stored picture must be turned to be seen
// upright. Cameras store the sensor's rows and only note the turn, so a photo taken upright
// would otherwise come out lying on its side.
#pragma once

#include <cstdint>

#include "common/bytes.h"
#include "picture/image.h"

namespace picture {

// 1 to 8 as Exif numbers them (1: as stored; 3: turned half round; 6: turned a quarter
// clockwise; 8: a quarter counter-clockwise; 2, 4, 5, 7: those mirrored). 1 when the JPEG has
// no orientation or its Exif data is damaged.
unsigned JpegOrientation(qm::ByteSpan jpeg);

// Turns and mirrors `image` so that a picture stored with Exif orientation `orientation` is
// upright.
void ApplyOrientation(RgbaImage& image, unsigned orientation);

}  // namespace picture
