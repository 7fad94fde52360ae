#include "widgets/theory/CircleOfFifthsGeometry.h"

#include "theory/PitchClass.h"

#include <algorithm>
#include <cmath>

namespace CircleOfFifths
{
    int pitchClassAt (int position) noexcept
    {
        return wrapPitchClass (7 * wrapPitchClass (position));
    }

    int positionOf (int pitchClass) noexcept
    {
        // Seven fifths make a semitone (7 * 7 = 49, which is 1 mod 12), so the same step maps both ways.
        return wrapPitchClass (7 * wrapPitchClass (pitchClass));
    }

    juce::Point<float> Geometry::nodeCentre (int position) const noexcept
    {
        const auto theta = ((float) wrapPitchClass (position) / 6.0f - 0.5f) * juce::MathConstants<float>::pi;
        return { centre.x + ringRadius * std::cos (theta), centre.y + ringRadius * std::sin (theta) };
    }

    juce::Rectangle<float> Geometry::nodeBounds (int position, float radius) const noexcept
    {
        const auto c = nodeCentre (position);
        return { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius };
    }

    Geometry getGeometry (float width, float height) noexcept
    {
        Geometry geo;

        if (! (width >= 60.0f && height >= 60.0f))
            return geo;

        const auto m = std::min (width, height);
        geo.centre = { width / 2.0f, height / 2.0f };
        geo.nodeRadius = juce::jlimit (9.0f, 56.0f, 0.068f * m);
        geo.enlargedRadius = 1.2f * geo.nodeRadius;
        geo.ringRadius = 0.5f * m - geo.enlargedRadius - 8.0f;
        geo.drawable = geo.nodeRadius <= geo.ringRadius;
        return geo;
    }

    std::vector<std::pair<int, int>> getConnectingLines (const std::vector<int>& played)
    {
        std::vector<std::pair<int, int>> lines;
        const auto n = played.size();

        if (n == 2)
            lines.emplace_back (played[0], played[1]);
        else if (n >= 3)
            for (size_t i = 0; i < n; ++i)
                lines.emplace_back (played[i], played[(i + 1) % n]);

        return lines;
    }

    std::vector<int> normalisePitchClasses (const std::vector<int>& pitchClasses)
    {
        std::vector<int> result;
        for (auto pc : pitchClasses)
            result.push_back (wrapPitchClass (pc));

        std::sort (result.begin(), result.end());
        result.erase (std::unique (result.begin(), result.end()), result.end());
        return result;
    }
}
