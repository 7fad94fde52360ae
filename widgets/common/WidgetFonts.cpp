#include "widgets/common/WidgetFonts.h"

#include "ui/FontRegistry.h"

juce::Font getKeyboardLabelFont (float height)
{
    return getInterfaceFont (height, 400);
}

float fitFontToWidth (const juce::Font& font, const juce::String& text, float height, float maxWidth)
{
    if (text.isEmpty() || maxWidth <= 0.0f || height <= 0.0f)
        return height;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withHeight (juce::jlimit (0.1f, 10000.0f, height)), text, 0.0f, 0.0f);
    const auto measured = glyphs.getBoundingBox (0, -1, true).getWidth();

    if (measured > maxWidth && measured > 0.0f)
        return height * maxWidth / measured;

    return height;
}
