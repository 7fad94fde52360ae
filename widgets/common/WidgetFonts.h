#pragma once

#include <juce_graphics/juce_graphics.h>

// The font of the keyboard's octave labels: the interface font at weight 400.
juce::Font getKeyboardLabelFont (float height);

// One proportional step that makes the text fit the width at most: the height, scaled down
// when the text laid out at that height is wider than maxWidth.
float fitFontToWidth (const juce::Font& font, const juce::String& text, float height, float maxWidth);
