#pragma once

#include "ui/Glow.h"
#include "ui/LookDefaults.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The control's own font name when set, otherwise the note font.
juce::Font fontForNameOrNoteFont (const juce::String& fontName, float size, int weight);

// Sizes of the pills of a row of height h.
struct PillMetrics
{
    int baseWidth;
    int gap;
    float fontSize;
};

PillMetrics getPillMetrics (int rowHeight);

// Pill width for a row: the base width, widened to fit the sizing text's measured width.
int getPillWidth (const PillMetrics& metrics, float measuredSizingTextWidth, bool hasSizingText);

// x of the first pill: 0 (left), (w − total) / 2 (centre) or w − total (right); alignment is clamped.
int getFirstPillX (int alignment, int rowWidth, int count, int pillWidth, int gap);

// Where the pills of a row go and how large their labels are.
struct PillLayout
{
    std::vector<juce::Rectangle<int>> pills;
    float fontSize = 0.0f;
    int lines = 1;
};

// The width of the sizing text at a font size; empty when there is no sizing text.
using SizingTextWidth = std::function<float (float fontSize)>;

// Lays out count pills in a row of this size, the pill width found from the sizing text. Pills
// that fit keep the height-derived size of getPillMetrics; too many for one line are spread over
// as many lines, and made as narrow, as keeps their labels largest, so that every pill stays
// inside the row.
PillLayout layOutPills (int count, int rowWidth, int rowHeight, int alignment, const SizingTextWidth& sizingTextWidth);

// A boxed label for one note, highlighted in the accent colour.
class NotePill : public juce::Component
{
public:
    NotePill() = default;

    void setText (const juce::String& label, bool highlighted);
    void setFontName (const juce::String& name);
    // The label's size; 0 takes it from the pill's height.
    void setFontSize (float size);
    float getFontSize() const noexcept;

    const juce::String& getLabel() const noexcept { return label; }
    bool isHighlighted() const noexcept { return highlighted; }

    // The label's colour in the palette in force.
    juce::Colour getLabelColour() const;

    void paint (juce::Graphics&) override;

private:
    juce::String label;
    bool highlighted = false;
    juce::String fontName;
    float fontSize = 0.0f;
};

// A horizontal row of pills laid out from the row's height; a row too short for its pills
// shrinks them and spreads them over more lines (layOutPills).
class NotePillRow : public juce::Component
{
public:
    NotePillRow() = default;

    // Rebuilds the pills unless the labels and highlight bits are all unchanged.
    void setPills (const juce::StringArray& labels, const std::vector<bool>& highlightBits);
    void setAlignment (int alignment);
    void setFontName (const juce::String& name);
    void setSizingText (const juce::String& text);

    int getPreferredWidth() const;
    int getNumPills() const noexcept { return pills.size(); }
    NotePill* getPill (int index) const noexcept { return pills[index]; }
    int getAlignment() const noexcept { return alignment; }

    void resized() override;

private:
    int getCurrentPillWidth() const;
    SizingTextWidth getSizingTextWidth() const;

    juce::OwnedArray<NotePill> pills;
    juce::StringArray labels;
    std::vector<bool> highlightBits;
    int alignment = 0;
    juce::String fontName;
    juce::String sizingText;
};

// A tinted badge: a small "KEY" caption followed by a key or note name.
class KeyBadge : public juce::Component
{
public:
    KeyBadge() = default;

    void setText (const juce::String& text);
    void setFontName (const juce::String& name);
    void setWideInset();

    const juce::String& getText() const noexcept { return text; }
    bool hasWideInset() const noexcept { return wideInset; }

    // Where the caption and the value go, and how large they are drawn.
    struct Layout
    {
        bool showCaption = true;
        juce::Rectangle<int> caption, value;
        float captionSize = 0.0f, valueSize = 0.0f;
    };

    // The height-derived layout while the value fits beside the caption. A value too wide for
    // that room is made smaller; when the caption would leave it less than 0.8 of the size it
    // gets alone, the caption is left out. valueWidthPerPixel is the value's width at a font
    // 1 px high.
    static Layout layOut (int width, int height, bool wideInset, float valueWidthPerPixel);

    // The layout at the badge's current size, for its current text and font.
    Layout getLayout() const;

    // The badge's fill as it shows on a widget's background, and the text colour on it.
    static juce::Colour getTintColour();
    static juce::Colour getTextColour();

    void paint (juce::Graphics&) override;

private:
    static constexpr juce::uint8 tintAlpha = 0x1F;
    juce::String text { "C" };
    bool wideInset = false;
    juce::String fontName;
};

// Twelve cells, one per pitch class, lit for the notes being played, with note names beneath.
class ChromaticStrip : public juce::Component
{
public:
    ChromaticStrip() = default;

    void setNotes (int root, const std::vector<int>& pitchClasses);
    void setFontName (const juce::String& name);

    struct Geometry
    {
        float cellWidth;
        float cellHeight;
        float top;
        int labelHeight;

        float cellX (int index) const noexcept { return (float) index * (cellWidth + 3.0f); }
    };

    // Never negative, whatever the size.
    static Geometry getGeometry (int width, int height, bool glowOn);

    // How the note names beneath the cells are drawn: at fontSize (0: none), the flats among them
    // only when showFlats is set.
    struct LabelFit
    {
        float fontSize = 0.0f;
        bool showFlats = true;
    };

    // The width of the widest natural or flat note name at a font size.
    using LabelWidth = std::function<float (float fontSize, bool flat)>;

    // The height-derived label size, made smaller where the names would not fit their room; where
    // even that would make them too small to read, the flats go first and then the naturals.
    static LabelFit fitLabels (const Geometry&, int stripWidth, const LabelWidth& widestLabel);

    // The room of pitch class j's name: below its cell and spanning the gaps on either side,
    // inside the strip.
    static juce::Rectangle<int> getLabelBounds (const Geometry&, int pitchClass, int stripWidth, int stripHeight);

    // Below this a label counts as unreadable (unless the strip is too low for even that).
    static constexpr float minReadableLabelSize = LookDefaults::minReadableTextSize;

    bool isLit (int pitchClass) const;

    // How the labels are drawn at the strip's current size, in its current font.
    LabelFit getLabelFit() const;

    void paint (juce::Graphics&) override;

private:
    int root = -1;
    std::vector<int> pitchClasses;
    juce::String fontName;
    ShadowStyle glow { 3 };
};
