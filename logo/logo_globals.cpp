/*
 * Defines both settings once, starting with no kind chosen and GRFX conversion allowed.
 */
#include "logo/logo_globals.h"

int g_nLogoKind = -1;
int g_bNoConvert = 0;
