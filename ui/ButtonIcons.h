#pragma once

#include <juce_graphics/juce_graphics.h>

// The eighteen vector icons of the icon-and-text buttons (0 is none).
enum ButtonIcon
{
    iconNone = 0,
    iconPlay = 1,
    iconGear = 2,
    iconStop = 3,
    iconRecord = 4,
    iconBars = 5,
    iconPencil = 6,
    iconBin = 7,
    iconBack = 8,
    iconPlus = 9,
    iconFullScreen = 10,
    iconTarget = 11,
    iconCircularArrow = 12,
    iconGrid = 13,
    iconSquare = 14,
    iconLattice = 15,
    iconMore = 16,
    iconDownArrow = 17,
    iconDownloadToTray = 18,
    numButtonIcons = 19
};

// Draws an icon in the square box (x, y, size) in one colour; unknown icons draw nothing.
void drawButtonIcon (juce::Graphics& g, ButtonIcon icon, float x, float y, float size, juce::Colour colour);
