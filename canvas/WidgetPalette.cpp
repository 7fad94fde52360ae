#include "canvas/WidgetPalette.h"

#include "canvas/WidgetTypeRegistry.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    constexpr int headerHeight = 45, titleHeight = 44, bottomMargin = 8;
    constexpr int closeBoxSize = 20, closeBoxRightOffset = 30, closeBoxTop = 12;
    constexpr int minContentWidth = 120, contentSideRoom = 10, innerSideRoom = 24;
    constexpr int contentTop = 8, contentBottom = 6, sectionGap = 6;
    constexpr int captionX = 14, captionHeight = 16, captionGap = 4;
    constexpr int tileX = 12, tileHeight = 46, tileGap = 7;
    constexpr float panelCorner = 11.0f, tileCorner = 7.0f;

    const char* const sectionTitles[] = { "Notes & theory", "Rhythm & timing", "Audio & metering" };
    constexpr int numSections = (int) std::size (sectionTitles);

    // The palette's sections, tiles and short labels, in the order it shows them; a registered type
    // missing here still gets a tile, under its display name in the last section, so that every
    // type can be added.
    struct PaletteName
    {
        const char* typeId;
        int section;
        const char* label;
    };

    const PaletteName paletteNames[] = {
        { "keyboard",       0, "Keyboard" },
        { "chordName",      0, "Chord Name" },
        { "circleOfFifths", 0, "Circle" },
        { "notePills",      0, "Now Playing" },
        { "chromaticStrip", 0, "Chromatic" },
        { "keyBadge",       0, "Key Badge" },
        { "musicStaff",     0, "Staff" },
        { "padGrid",        0, "Pad Grid" },
        { "metronome",      1, "Metronome" },
        { "beatBar",        1, "Beat Bar" },
        { "oscilloscope",   2, "Scope" },
        { "spectrum",       2, "Spectrum" },
        { "spectrogram",    2, "Spectrogram" },
        { "waveform",       2, "Waveform" },
        { "vuMeter",        2, "VU" },
        { "loudness",       2, "Loudness" },
        { "stereometer",    2, "Stereometer" },
    };

    const PaletteName* findPaletteName (const juce::String& typeId)
    {
        for (const auto& name : paletteNames)
            if (typeId == name.typeId)
                return &name;
        return nullptr;
    }

    // Faint white lines vanish on the light theme's white panel, so there they are black.
    juce::Colour faintLine (juce::uint8 alpha)
    {
        const auto base = getThemeMode() == 0 ? juce::Colours::white : juce::Colours::black;
        return base.withAlpha (alpha);
    }

    juce::Rectangle<float> insetHalfPixel (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                 std::max (r.getHeight() - 1.0f, 0.0f) };
    }
}

//==============================================================================
WidgetPalette::Tile::Tile (const juce::String& label) : juce::Button (label)
{
}

void WidgetPalette::Tile::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();

    auto fill = ThemePalette::controlBackground;
    if (down)
        fill = fill.brighter (0.1f);
    else if (highlighted)
        fill = fill.brighter (0.05f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, tileCorner);

    g.setColour (faintLine (highlighted ? 0x24 : 0x17));
    g.drawRoundedRectangle (insetHalfPixel (bounds), tileCorner, 1.0f);

    // A theme text colour rather than a fixed light grey, so the label reads on the light theme.
    g.setColour (ThemePalette::text);
    g.setFont (getInterfaceFont (11.5f, 500));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
WidgetPalette::Content::Content (const std::vector<Section>& sectionsToShow) : sections (&sectionsToShow)
{
}

void WidgetPalette::Content::createTiles()
{
    for (const auto& section : *sections)
    {
        for (const auto& entry : section.entries)
        {
            auto tile = std::make_unique<Tile> (entry.label);
            tile->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            tile->onClick = [this, typeId = entry.typeId]
            {
                if (onPick)
                    onPick (typeId);
            };
            addAndMakeVisible (*tile);
            tiles.push_back (std::move (tile));
        }
    }
}

void WidgetPalette::Content::applyLayout (const ContentLayout& layout)
{
    captions.clear();
    for (size_t i = 0; i < layout.captions.size() && i < sections->size(); ++i)
        captions.push_back ({ layout.captions[i], (*sections)[i].title });

    for (size_t i = 0; i < tiles.size() && i < layout.tiles.size(); ++i)
        tiles[i]->setBounds (layout.tiles[i]);

    setSize (layout.width, layout.height);
}

void WidgetPalette::Content::paint (juce::Graphics& g)
{
    g.setColour (ThemePalette::accent);
    g.setFont (getNoteFont (10.0f, 500).withExtraKerningFactor (0.14f));

    for (const auto& caption : captions)
        g.drawText (caption.title, caption.bounds, juce::Justification::centredLeft, false);
}

//==============================================================================
WidgetPalette::WidgetPalette()
    : sections (buildSections()),
      content (std::make_unique<Content> (sections))
{
    content->onPick = [this] (const juce::String& typeId)
    {
        if (onPick)
            onPick (typeId);
    };
    content->createTiles();

    viewport.setViewedComponent (content.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);
}

WidgetPalette::~WidgetPalette() = default;

std::vector<WidgetPalette::Section> WidgetPalette::buildSections()
{
    std::vector<Section> built (numSections);
    for (int i = 0; i < numSections; ++i)
        built[(size_t) i].title = sectionTitles[i];

    // The palette's own order within each section; then any registered type it does not name.
    for (const auto& name : paletteNames)
        if (findWidgetType (name.typeId) != nullptr)
            built[(size_t) name.section].entries.push_back ({ name.label, name.typeId });

    for (const auto& type : getWidgetTypes())
        if (findPaletteName (type.typeId) == nullptr)
            built.back().entries.push_back ({ type.displayName, type.typeId });

    std::erase_if (built, [] (const Section& s) { return s.entries.empty(); });
    return built;
}

WidgetPalette::ContentLayout WidgetPalette::layoutContent (const std::vector<Section>& sectionsToLay,
                                                           int viewportWidth)
{
    ContentLayout layout;
    layout.width = std::max (viewportWidth - contentSideRoom, minContentWidth);
    const int inner = layout.width - innerSideRoom;
    const int tileWidth = (inner - tileGap) / 2;

    int y = contentTop;
    for (const auto& section : sectionsToLay)
    {
        layout.captions.emplace_back (captionX, y, inner - 2, captionHeight);
        y += captionHeight + captionGap;

        for (size_t i = 0; i < section.entries.size(); i += 2)
        {
            layout.tiles.emplace_back (tileX, y, tileWidth, tileHeight);
            if (i + 1 < section.entries.size())
                layout.tiles.emplace_back (tileX + tileWidth + tileGap, y, tileWidth, tileHeight);
            y += tileHeight + tileGap;
        }

        y += sectionGap;
    }

    layout.height = y + contentBottom;
    return layout;
}

int WidgetPalette::getPreferredHeight() const
{
    // The content's own height plus the header and the bottom margin around the viewport.
    return layoutContent (sections, 0).height + headerHeight + bottomMargin;
}

void WidgetPalette::mouseUp (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    if (closeBox.contains (p) && onClose)
        onClose();
}

void WidgetPalette::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const int w = getWidth(), h = getHeight();

    g.setColour (ThemePalette::overlayBackground);
    g.fillRoundedRectangle (bounds, panelCorner);

    g.setColour (ThemePalette::overlayOutline);
    g.drawRoundedRectangle (insetHalfPixel (bounds), panelCorner, 1.0f);

    g.setColour (ThemePalette::text);
    g.setFont (getInterfaceFont (13.0f, 600));
    g.drawText ("Add widget", juce::Rectangle<int> (14, 0, std::max (w - 28, 0), std::min (std::max (h, 0), titleHeight)),
                juce::Justification::centredLeft, false);

    g.setColour (ThemePalette::textDim);
    g.setFont (getInterfaceFont (13.0f, 400));
    g.drawText ("X", closeBox, juce::Justification::centred, false);

    if (w - 1 > 1)
    {
        g.setColour (faintLine (0x12));
        g.fillRect (1, titleHeight, w - 2, 1);
    }
}

void WidgetPalette::resized()
{
    const int w = getWidth(), h = getHeight();
    closeBox = { w - closeBoxRightOffset, closeBoxTop, closeBoxSize, closeBoxSize };

    const int top = std::min (h, headerHeight);
    const int bottom = std::min (h - top, bottomMargin);
    viewport.setBounds (2, top, std::max (w - 4, 0), std::max (h - top - bottom, 0));

    const auto layout = layoutContent (sections, viewport.getWidth());
    content->applyLayout (layout);
}
