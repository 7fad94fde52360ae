#include "ui/LabelContrast.h"

#include <algorithm>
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

        // The smallest contrast of the colour, as it shows on each fill, with that fill.
        double weakestRatio (std::initializer_list<juce::Colour> fills, juce::Colour colour) noexcept
        {
            auto weakest = 21.0;
            for (auto fill : fills)
                weakest = std::min (weakest, contrastRatio (fill, fill.overlaidWith (colour)));
            return weakest;
        }

        // t = 0 is the colour itself, 1 black (or white); the channels move in proportion, so
        // the hue stays.
        juce::Colour shaded (juce::Colour c, bool darker, float t) noexcept
        {
            const auto channel = [darker, t] (juce::uint8 v)
            {
                const auto f = (float) v;
                return (juce::uint8) juce::roundToInt (darker ? f * (1.0f - t) : f + (255.0f - f) * t);
            };
            return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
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

    juce::Colour shadeOn (std::initializer_list<juce::Colour> fills, juce::Colour wanted, double ratio) noexcept
    {
        if (fills.size() == 0 || weakestRatio (fills, wanted) >= ratio)
            return wanted;

        // Darker where black stands out more from the fills than white does.
        const auto darker = weakestRatio (fills, juce::Colours::black.withAlpha (wanted.getAlpha()))
                         >= weakestRatio (fills, juce::Colours::white.withAlpha (wanted.getAlpha()));
        if (weakestRatio (fills, shaded (wanted, darker, 1.0f)) < ratio)
        {
            const juce::Colour light (juce::Colours::white), dark (darkInk);
            return (weakestRatio (fills, light) >= weakestRatio (fills, dark) ? light : dark).withAlpha (wanted.getAlpha());
        }

        // The contrast grows with t: the least t that holds keeps as much of the colour as can be.
        auto low = 0.0f, high = 1.0f;
        for (int step = 0; step < 12; ++step)
        {
            const auto mid = 0.5f * (low + high);
            (weakestRatio (fills, shaded (wanted, darker, mid)) >= ratio ? high : low) = mid;
        }
        return shaded (wanted, darker, high);
    }
}
