#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Draws a large premultiplied ARGB picture onto a graphics context for much less than one
// drawImageAt costs. JUCE's software renderer blends a picture pixel by pixel whatever the
// pixels hold, at several times the cost of a solid fill, and a window's back buffer on Linux is
// ARGB too. Much of a meter's picture is empty or one opaque colour, so the picture is sorted
// into tiles: an empty tile is left out, a tile all of one opaque colour becomes plain stores of
// it, and only the other tiles are blended from the picture. (A translucent fill costs about
// three quarters of a blend, too little to pay for the sorting.) The pixels that land in the
// target are exactly those drawImageAt would give.
class TileComposite
{
public:
    static constexpr int tileSize = 16;
    static constexpr int maxColours = 4;

    // Sorts the picture's tiles: call whenever its pixels have changed. Allocates nothing once
    // the lists have grown to what the picture needs.
    void analyse (const juce::Image& picture);

    // Draws the analysed picture with its top-left at (x, y), fully opaque, as
    // g.setOpacity (1.0f); g.drawImageAt (picture, x, y) would. The context's state is left as it was.
    // `picture` may be another image of the analysed one's size, such as an opaque view of its
    // pixels composed over what lies behind (empty tiles are left out all the same).
    void draw (juce::Graphics& g, const juce::Image& picture, int x, int y) const;

    // What the last analyse found: the tiles blended from the picture, and the flat tiles by colour.
    const juce::RectangleList<int>& getBlendedArea() const noexcept { return blended; }
    int getNumColours() const noexcept { return numColours; }
    juce::PixelARGB getColourPixel (int index) const noexcept { return flats[(size_t) index].pixel; }
    const juce::RectangleList<int>& getColourArea (int index) const noexcept { return flats[(size_t) index].area; }

    // The colour whose premultiplied pixel is exactly `pixel`, when there is one (a fill in it then
    // blends exactly as the pixel does): false for pixels no colour gives, such as light with no alpha.
    static bool findColourForPixel (juce::PixelARGB pixel, juce::Colour& colour) noexcept;

private:
    struct Flat
    {
        juce::PixelARGB pixel;
        juce::Colour colour;
        juce::RectangleList<int> area;
    };

    std::array<Flat, maxColours> flats;
    int numColours = 0;
    juce::RectangleList<int> blended;

    // The blended tiles as one outline: JUCE's renderer clips to a list of many rectangles by
    // subtracting them from each other, which grows with the square of their number, while an
    // outline becomes one edge table in a single pass.
    juce::Path blendedOutline;

    // The blended runs while they are sorted: a run below one of the same columns extends it, so
    // that a picture blended all over stays one rectangle and takes JUCE's plain blit.
    std::vector<juce::Rectangle<int>> runs;
    std::vector<size_t> openRuns, nextOpenRuns;
    juce::Rectangle<int> analysedBounds;
};
