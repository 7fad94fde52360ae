/*
 * Reads big-endian tables straight from a font file in memory and divides the units per em by
 * ascent plus descent. A table found in the directory is bounds-checked as a whole, and the
 * minimum lengths tested later cover the reads at fixed offsets, since the integer readers check
 * nothing themselves.
 */
#include "ui/FontFileMetrics.h"

#include <cstdint>

namespace
{
    struct Bytes
    {
        const unsigned char* data;
        size_t size;

        bool has (size_t offset, size_t length) const noexcept
        {
            // Subtracts instead of adding, because offset + length could wrap round where size_t
            // is 32 bits wide.
            return offset <= size && length <= size - offset;
        }

        uint32_t u32 (size_t at) const noexcept
        {
            return ((uint32_t) data[at] << 24) | ((uint32_t) data[at + 1] << 16) | ((uint32_t) data[at + 2] << 8) | data[at + 3];
        }

        int u16 (size_t at) const noexcept { return (data[at] << 8) | data[at + 1]; }
        // The cast through int16_t restores the sign: bytes FF 38 give -200, not 65336.
        int s16 (size_t at) const noexcept { return (int) (int16_t) (uint16_t) u16 (at); }
    };

    struct Table { size_t offset = 0, length = 0; bool found = false; };

    Table findTable (const Bytes& b, const char (&tag)[5])
    {
        constexpr size_t directoryStart = 12, recordSize = 16;

        if (! b.has (0, directoryStart))
            return {};

        const auto count = (size_t) b.u16 (4);
        const auto wanted = ((uint32_t) (unsigned char) tag[0] << 24) | ((uint32_t) (unsigned char) tag[1] << 16)
                          | ((uint32_t) (unsigned char) tag[2] << 8) | (uint32_t) (unsigned char) tag[3];

        for (size_t i = 0; i < count; ++i)
        {
            const auto record = directoryStart + i * recordSize;
            if (! b.has (record, recordSize))
                return {};

            if (b.u32 (record) == wanted)
            {
                Table t { b.u32 (record + 8), b.u32 (record + 12), true };
                return b.has (t.offset, t.length) ? t : Table {};
            }
        }

        return {};
    }
}

float readEmPerFontHeight (const void* data, size_t size) noexcept
{
    if (data == nullptr)
        return 0.0f;

    const Bytes b { static_cast<const unsigned char*> (data), size };
    const auto head = findTable (b, "head");
    const auto hhea = findTable (b, "hhea");

    // The furthest reads are two bytes at offset 18 of head and at offset 6 of hhea, hence 20 and
    // 8.
    if (! head.found || head.length < 20 || ! hhea.found || hhea.length < 8)
        return 0.0f;

    const auto unitsPerEm = b.u16 (head.offset + 18);
    auto ascender = b.s16 (hhea.offset + 4);
    auto descender = b.s16 (hhea.offset + 6);

    if (ascender == 0 && descender == 0)
    {
        const auto os2 = findTable (b, "OS/2");
        if (os2.found && os2.length >= 78)
        {
            ascender = b.s16 (os2.offset + 68);
            descender = b.s16 (os2.offset + 70);

            if (ascender == 0 && descender == 0)
            {
                ascender = b.u16 (os2.offset + 74);
                // This field is read as unsigned, so it is negated to match the signed descenders
                // above.
                descender = -b.u16 (os2.offset + 76);
            }
        }
    }

    // The descender is normally negative, so subtracting it adds its depth: 1025 and -275 give
    // 1300, and 1000 units per em then yield about 0.77.
    const auto height = ascender - descender;
    if (unitsPerEm <= 0 || height <= 0)
        return 0.0f;

    return (float) unitsPerEm / (float) height;
}
