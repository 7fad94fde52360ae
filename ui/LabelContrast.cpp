#include "ui/LabelContrast.h"

#include <cmath>

namespace LabelContrast
{
    namespace
    {
        double linearChannel (juce::uint8 value) noexcept
        {
            const auto c = value / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        }
    }

    double relativeLuminance (juce::Colour c) noexcept
    {
        return 0.2126 * linearChannel (c.getRed()) + 0.7152 * linearChannel (c.getGreen())
             + 0.0722 * linearChannel (c.getBlue());
    }

    double contrastRatio (juce::Colour a, juce::Colour b) noexcept
    {
        const auto la = relativeLuminance (a), lb = relativeLuminance (b);
        return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
    }

    juce::Colour textColourOn (juce::Colour fill, juce::Colour wanted, double ratio) noexcept
    {
        if (contrastRatio (fill, wanted) >= ratio)
            return wanted;

        const juce::Colour light (juce::Colours::white), dark (darkInk);
        return contrastRatio (fill, light) >= contrastRatio (fill, dark) ? light : dark;
    }
}
