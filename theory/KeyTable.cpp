#include "theory/KeyTable.h"

namespace
{
    std::vector<KeyInfo> buildKeyTable()
    {
        struct Row { const char* name; int tonic; bool minor; int fifths; };

        // Majors by tonic, then minors by tonic: the row number is the stored key index.
        static constexpr Row rows[keyCount] {
            { "C", 0, false, 0 },    { "Db", 1, false, -5 },  { "D", 2, false, 2 },    { "Eb", 3, false, -3 },
            { "E", 4, false, 4 },    { "F", 5, false, -1 },   { "F#", 6, false, 6 },   { "G", 7, false, 1 },
            { "Ab", 8, false, -4 },  { "A", 9, false, 3 },    { "Bb", 10, false, -2 }, { "B", 11, false, 5 },
            { "Cm", 0, true, -3 },   { "C#m", 1, true, 4 },   { "Dm", 2, true, -1 },   { "D#m", 3, true, 6 },
            { "Em", 4, true, 1 },    { "Fm", 5, true, -4 },   { "F#m", 6, true, 3 },   { "Gm", 7, true, -2 },
            { "G#m", 8, true, 5 },   { "Am", 9, true, 0 },    { "Bbm", 10, true, -5 }, { "Bm", 11, true, 2 },
        };

        std::vector<KeyInfo> table;
        table.reserve (keyCount);

        for (const auto& r : rows)
            table.push_back ({ r.name, r.tonic, r.minor, r.fifths });

        return table;
    }

    constexpr int letterPitchClasses[letterCount] { 0, 2, 4, 5, 7, 9, 11 };

    // Letters in the order in which sharps and flats enter a key signature.
    constexpr int sharpOrder[letterCount] { 3, 0, 4, 1, 5, 2, 6 };  // F C G D A E B
    constexpr int flatOrder[letterCount]  { 6, 2, 5, 1, 4, 0, 3 };  // B E A D G C F
}

const std::vector<KeyInfo>& getKeyTable()
{
    static const std::vector<KeyInfo> table = buildKeyTable();
    return table;
}

const KeyInfo& getKeyInfo (int keyIndex)
{
    return getKeyTable()[(size_t) juce::jlimit (0, keyCount - 1, keyIndex)];
}

int getLetterPitchClass (int letter)
{
    const int l = ((letter % letterCount) + letterCount) % letterCount;
    return letterPitchClasses[l];
}

std::array<int, letterCount> getKeySignatureAccidentals (int fifths)
{
    std::array<int, letterCount> sig {};

    if (fifths > 0)
        for (int i = 0; i < juce::jmin (fifths, letterCount); ++i)
            sig[(size_t) sharpOrder[i]] = 1;

    if (fifths < 0)
        for (int i = 0; i < juce::jmin (-fifths, letterCount); ++i)
            sig[(size_t) flatOrder[i]] = -1;

    return sig;
}
