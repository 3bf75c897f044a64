// Process-wide settings of the dialog that the logo checks read.
#pragma once

// Logo kind chosen in the dialog: -1 none, 0 full-screen logo, 1 small logo.
extern int g_nLogoKind;
// 1 when a new 16-colour BMP for the full-screen logo stays a BMP instead of becoming GRFX.
extern int g_bNoConvert;
