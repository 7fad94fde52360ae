#include "ui/FontFileMetrics.h"

#include <HarmoluxBinaryData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // A font file holding only a table directory and the tables the em is read from.
    struct FakeFont
    {
        std::vector<unsigned char> bytes;

        void put16 (size_t at, int v) { bytes[at] = (unsigned char) ((v >> 8) & 0xFF); bytes[at + 1] = (unsigned char) (v & 0xFF); }
        void put32 (size_t at, uint32_t v) { put16 (at, (int) (v >> 16)); put16 (at + 2, (int) (v & 0xFFFF)); }

        FakeFont (int unitsPerEm, int ascender, int descender, int typoAscender = 0, int typoDescender = 0)
        {
            constexpr size_t dir = 12, head = dir + 3 * 16, hhea = head + 54, os2 = hhea + 36;
            bytes.assign (os2 + 96, 0);
            put16 (4, 3);
            const std::pair<const char*, std::pair<size_t, size_t>> tables[] = {
                { "head", { head, 54 } }, { "hhea", { hhea, 36 } }, { "OS/2", { os2, 96 } } };
            for (size_t i = 0; i < 3; ++i)
            {
                std::memcpy (&bytes[dir + 16 * i], tables[i].first, 4);
                put32 (dir + 16 * i + 8, (uint32_t) tables[i].second.first);
                put32 (dir + 16 * i + 12, (uint32_t) tables[i].second.second);
            }
            put16 (head + 18, unitsPerEm);
            put16 (hhea + 4, ascender);
            put16 (hhea + 6, descender);
            put16 (os2 + 68, typoAscender);
            put16 (os2 + 70, typoDescender);
            put16 (os2 + 74, 1500);
            put16 (os2 + 76, 500);
        }

        float read (size_t size) const { return readEmPerFontHeight (bytes.data(), size); }
        float read() const { return read (bytes.size()); }
    };
}

TEST (FontFileMetrics, EmIsReadFromTheTablesAsFreeTypeReadsThem)
{
    EXPECT_FLOAT_EQ (FakeFont (1000, 2000, -500).read(), 0.4f);
    EXPECT_FLOAT_EQ (FakeFont (2048, 1900, -148).read(), 1.0f);
    // Without hhea metrics the OS/2 typographic ones count, and without those the Windows ones.
    EXPECT_FLOAT_EQ (FakeFont (1000, 0, 0, 800, -200).read(), 1.0f);
    EXPECT_FLOAT_EQ (FakeFont (1000, 0, 0).read(), 0.5f);
}

TEST (FontFileMetrics, BadBytesGiveNoEm)
{
    const FakeFont good (1000, 2000, -500);
    EXPECT_EQ (good.read (good.bytes.size() - 97), 0.0f);  // cut inside the hhea table
    EXPECT_EQ (good.read (11), 0.0f);
    EXPECT_EQ (readEmPerFontHeight (nullptr, 100), 0.0f);
    EXPECT_EQ (FakeFont (0, 2000, -500).read(), 0.0f);
    EXPECT_EQ (FakeFont (1000, -10, 0).read(), 0.0f);

    auto wrongOffset = good;
    wrongOffset.put32 (12 + 16 + 8, 0xFFFFFFF0u);  // hhea far beyond the end
    EXPECT_EQ (wrongOffset.read(), 0.0f);

    const std::vector<unsigned char> text (200, 'x');
    EXPECT_EQ (readEmPerFontHeight (text.data(), text.size()), 0.0f);
}

TEST (FontFileMetrics, MusicFacesAreSeveralEmsHigh)
{
    for (const auto* name : { "Bravura.otf", "Petaluma.otf" })
    {
        int size = 0;
        const void* data = nullptr;
        for (int i = 0; i < HarmoluxBinaryData::namedResourceListSize; ++i)
            if (std::strcmp (HarmoluxBinaryData::originalFilenames[i], name) == 0)
                data = HarmoluxBinaryData::getNamedResource (HarmoluxBinaryData::namedResourceList[i], size);

        ASSERT_NE (data, nullptr) << name;
        const auto em = readEmPerFontHeight (data, (size_t) size);
        EXPECT_GT (em, 0.1f) << name;
        EXPECT_LT (em, 0.6f) << name;
    }
}
