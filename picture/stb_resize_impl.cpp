// The one translation unit that compiles stb's resizer (a single-header library that is not
// warning-clean; CMake turns warnings off for this file only).
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
