#pragma once

#include "ui/Glow.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// A boxed label for one note, highlighted in the accent colour.
class NotePill : public juce::Component
{
public:
    NotePill() = default;

    void setText (const juce::String& label, bool highlighted);
    void setFontName (const juce::String& name);

    const juce::String& getLabel() const noexcept { return label; }
    bool isHighlighted() const noexcept { return highlighted; }

    // The label's colour in the palette in force.
    juce::Colour getLabelColour() const;

    void paint (juce::Graphics&) override;

private:
    juce::String label;
    bool highlighted = false;
    juce::String fontName;
};

// A horizontal row of pills laid out from the row's height; pills overflow rather than shrink.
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

    void paint (juce::Graphics&) override;

private:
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

    bool isLit (int pitchClass) const;

    void paint (juce::Graphics&) override;

private:
    int root = -1;
    std::vector<int> pitchClasses;
    juce::String fontName;
    ShadowStyle glow { 3 };
};
