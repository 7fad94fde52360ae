#include "widgets/theory/CircleOfFifthsChart.h"

#include "theory/PitchClass.h"
#include "ui/LabelContrast.h"
#include "ui/NoteDisplayControls.h"
#include "ui/ThemePalette.h"
#include "widgets/theory/CircleOfFifthsGeometry.h"

#include <algorithm>

void CircleOfFifthsChart::setNotes (const std::vector<int>& newPitchClasses, int newRoot)
{
    auto sorted = CircleOfFifths::normalisePitchClasses (newPitchClasses);
    const auto r = newRoot < 0 ? -1 : wrapPitchClass (newRoot);

    if (sorted == pitchClasses && r == root)
        return;

    pitchClasses = std::move (sorted);
    root = r;
    repaint();
}

void CircleOfFifthsChart::setHighlightRoot (bool on)
{
    if (on != highlightRoot)
    {
        highlightRoot = on;
        repaint();
    }
}

void CircleOfFifthsChart::setFontName (const juce::String& name)
{
    if (name != fontName)
    {
        fontName = name;
        repaint();
    }
}

bool CircleOfFifthsChart::isPlayed (int position) const
{
    return std::binary_search (pitchClasses.begin(), pitchClasses.end(), CircleOfFifths::pitchClassAt (position));
}

bool CircleOfFifthsChart::isStrong (int position) const
{
    return isPlayed (position) && (! highlightRoot || (root >= 0 && position == CircleOfFifths::positionOf (root)));
}

float CircleOfFifthsChart::getNodeRadius (int position, float nodeRadius, float enlargedRadius) const
{
    return highlightRoot && root >= 0 && position == CircleOfFifths::positionOf (root) ? enlargedRadius : nodeRadius;
}

juce::Colour CircleOfFifthsChart::getDiscColour (int position) const
{
    if (! isPlayed (position))
        return ThemePalette::controlBackground;

    return isStrong (position) ? ThemePalette::accent : ThemePalette::accent.withAlpha ((juce::uint8) 97);
}

CircleOfFifthsChart::NodeColours CircleOfFifthsChart::getNodeColours (int position) const
{
    // Each disc is drawn over a disc of the background, so that is what shows through.
    const auto fill = ThemePalette::background.overlaidWith (getDiscColour (position));

    if (! isPlayed (position))
        return { fill, ThemePalette::textSecondary };

    // A light accent (white, say) would swallow the white label of a strong node.
    return { fill, LabelContrast::textColourOn (fill, isStrong (position) ? juce::Colours::white : ThemePalette::text) };
}

void CircleOfFifthsChart::paint (juce::Graphics& g)
{
    using namespace CircleOfFifths;

    const auto geo = getGeometry ((float) getWidth(), (float) getHeight());
    if (! geo.drawable)
        return;

    const auto r = geo.nodeRadius;
    const auto accent = ThemePalette::accent;
    const juce::Rectangle<int> area (0, 0, getWidth(), getHeight());

    std::vector<int> played;
    for (int i = 0; i < positionCount; ++i)
        if (isPlayed (i))
            played.push_back (i);

    juce::Path lines;
    for (const auto& [a, b] : getConnectingLines (played))
    {
        lines.startNewSubPath (geo.nodeCentre (a));
        lines.lineTo (geo.nodeCentre (b));
    }

    const juce::PathStrokeType lineStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    edgeGlow.setCacheArea (area, juce::roundToInt (0.8f * r));
    drawGlowIfEnabled (edgeGlow, g, lines, accent, 0.8f * r, lineStroke);

    // Lines and lit outlines in an accent that all but matches the canvas (white on the light
    // theme's white) would leave the lit nodes without an edge.
    const auto litInk = LabelContrast::textColourOn (ThemePalette::appBackground, accent, LabelContrast::minimumGraphicRatio);

    g.setColour (litInk.withAlpha ((juce::uint8) 140));
    g.strokePath (lines, lineStroke);

    if (isGlowEnabled() && ! played.empty())
    {
        juce::Path discs;
        for (auto i : played)
            discs.addEllipse (geo.nodeBounds (i, getNodeRadius (i, r, geo.enlargedRadius)));

        nodeGlow.setCacheArea (area, juce::roundToInt (1.3f * r));
        drawGlowIfEnabled (nodeGlow, g, discs, accent, 2.0f * r);
    }

    for (int i = 0; i < positionCount; ++i)
    {
        const auto rho = getNodeRadius (i, r, geo.enlargedRadius);
        const auto bounds = geo.nodeBounds (i, rho);
        const auto isLit = isPlayed (i);

        g.setColour (ThemePalette::background);
        g.fillEllipse (bounds);

        g.setColour (getDiscColour (i));
        g.fillEllipse (bounds);

        g.setColour (isLit ? litInk : ThemePalette::textMuted);
        g.drawEllipse (bounds, isLit ? 2.0f : 1.0f);

        const auto size = juce::jlimit (9.0f, 40.0f, 0.95f * rho);
        g.setColour (getNodeColours (i).label);
        g.setFont (fontForNameOrNoteFont (fontName, size, 600));
        g.drawText (circleOfFifthsLabels[(size_t) i], bounds, juce::Justification::centred, true);
    }
}
