#pragma once

#include <cstddef>

// The em of an OpenType or TrueType file as a fraction of the height JUCE gives its fonts
// (ascent plus descent, taken as FreeType takes them: the hhea table, else OS/2). Music faces
// lay out in ems (a five-line staff is one em), so their sizes start from this. 0 when the
// bytes are not a font file whose tables can be read.
float readEmPerFontHeight (const void* data, size_t size) noexcept;
