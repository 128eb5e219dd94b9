#pragma once
// The 24 x 24 glyphs of the designer classes (the palette's image list), by the image index each
// class carries in the registry; drawn once and kept.

#include <QPixmap>

QPixmap PaletteGlyph(int imageIndex);
