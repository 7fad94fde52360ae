#include "widgets/theory/MusicStaffWidget.h"

#include "layouts/LayoutChoice.h"
#include "layouts/LayoutFiles.h"
#include "theory/KeyTable.h"
#include "ui/FontRegistry.h"
#include "ui/MenuLook.h"
#include "ui/ThemePalette.h"
#include "widgets/theory/StaffLayout.h"

#include <algorithm>
#include <cstdlib>

namespace
{
    namespace Keys
    {
        const char* const keyIndex = "keyIndex";
        const char* const staffFont = "staffFont";
    }

    constexpr int maxStaffFontNameLength = 256;

    int clampKeyIndex (int index)
    {
        return juce::jlimit (0, keyCount - 1, index);
    }

    // A glyph as a one-glyph line of text whose baseline starts at (x, baseline).
    void drawGlyph (juce::Graphics& g, const juce::Font& font, juce::juce_wchar glyph, float x, float baseline)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, juce::String::charToString (glyph), x, baseline);
        arrangement.draw (g);
    }

    // The inked box of a glyph laid out at (0, 0). A glyph arrangement's own bounds span the font's
    // whole line height, which would put the head off its line by the font's ascent and descent.
    juce::Rectangle<float> measureGlyphInk (const juce::Font& font, juce::juce_wchar glyph)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, juce::String::charToString (glyph), 0.0f, 0.0f);
        juce::Path outline;
        arrangement.createPath (outline);
        return outline.getBounds();
    }

    float measureLineWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return arrangement.getBoundingBox (0, -1, true).getWidth();
    }

    void drawHorizontalLine (juce::Graphics& g, float x0, float x1, float y, float thickness)
    {
        g.drawLine (x0, y, x1, y, thickness);
    }

    class StaffSettingsEditor : public juce::Component
    {
    public:
        StaffSettingsEditor (MusicStaffWidget& w, std::function<void()> changed)
            : widget (&w), onChange (std::move (changed))
        {
            const auto& key = getKeyInfo (widget->getKeyIndex());
            minor = key.minor;

            for (auto* l : { &modeLabel, &keyLabel, &fontLabel })
            {
                l->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
                l->setJustificationType (juce::Justification::centredLeft);
                addAndMakeVisible (*l);
            }
            modeLabel.setText ("Mode", juce::dontSendNotification);
            keyLabel.setText ("Key", juce::dontSendNotification);
            fontLabel.setText ("Staff Font", juce::dontSendNotification);

            modeCombo.addItem ("Major", 1);
            modeCombo.addItem ("Minor", 2);
            modeCombo.setSelectedId (minor ? 2 : 1, juce::dontSendNotification);

            fillKeyChoices();
            keyCombo.setSelectedId (key.tonic + 1, juce::dontSendNotification);

            const auto fontNames = getMusicFontNames();
            for (int i = 0; i < fontNames.size(); ++i)
                fontCombo.addItem (fontNames[i], i + 1);
            fontCombo.setSelectedId (juce::jmax (fontNames.indexOf (widget->getStaffFontName()), 0) + 1,
                                     juce::dontSendNotification);

            modeCombo.onChange = [this] { modeChosen(); };
            keyCombo.onChange = [this] { applyKey(); };
            fontCombo.onChange = [this] { fontChosen(); };

            for (auto* c : { &modeCombo, &keyCombo, &fontCombo })
                addAndMakeVisible (*c);

            setSize (236, 116);
        }

        void resized() override
        {
            const auto w = getWidth();
            const auto h = getHeight();

            const auto lw1 = juce::jmin (w, 44);
            const auto r1 = juce::jmin (h, 26);
            modeLabel.setBounds (0, 0, lw1, r1);
            modeCombo.setBounds (lw1, 0, w - lw1, r1);

            const auto g1 = juce::jmin (h - r1, 6);
            const auto y2 = r1 + g1;
            const auto r2 = juce::jmin (h - r1 - g1, 26);
            keyLabel.setBounds (0, y2, lw1, r2);
            keyCombo.setBounds (lw1, y2, w - lw1, r2);

            const auto g2 = juce::jmin (h - r1 - g1 - r2, 6);
            const auto y3 = y2 + r2 + g2;
            const auto lw3 = juce::jmin (w, 72);
            const auto r3 = juce::jmin (h - y3, 26);
            fontLabel.setBounds (0, y3, lw3, r3);
            fontCombo.setBounds (lw3, y3, w - lw3, r3);
        }

    private:
        void fillKeyChoices()
        {
            keyCombo.clear (juce::dontSendNotification);
            const auto& table = getKeyTable();

            for (int i = 0; i < 12; ++i)
                keyCombo.addItem (table[(size_t) (minor ? i + 12 : i)].name, i + 1);
        }

        void applyKey()
        {
            const auto id = keyCombo.getSelectedId();
            if (id < 1)
                return;

            const auto k = id - 1 + (minor ? 12 : 0);
            widget->setKeyIndex (k);

            if (widget->onKeyPicked)
                widget->onKeyPicked (k);

            if (onChange)
                onChange();
        }

        void modeChosen()
        {
            const auto remembered = keyCombo.getSelectedId();
            minor = modeCombo.getSelectedId() == 2;
            fillKeyChoices();
            keyCombo.setSelectedId (remembered > 0 ? remembered : 1, juce::dontSendNotification);
            applyKey();
        }

        void fontChosen()
        {
            const auto index = fontCombo.getSelectedId() - 1;
            const auto names = getMusicFontNames();

            if (index >= 0 && index < names.size())
                widget->setStaffFont (names[index]);

            if (onChange)
                onChange();
        }

        MusicStaffWidget* widget;
        std::function<void()> onChange;
        bool minor = false;
        juce::Label modeLabel, keyLabel, fontLabel;
        juce::ComboBox modeCombo, keyCombo, fontCombo;
    };
}

MusicStaffWidget::MusicStaffWidget() = default;
MusicStaffWidget::~MusicStaffWidget() = default;

void MusicStaffWidget::setMusicState (const MusicState& state)
{
    if (state.notes == notes)
        return;

    notes = state.notes;
    repaint();
}

void MusicStaffWidget::setGlobalKeyIndex (int index)
{
    setKeyIndex (index);
}

void MusicStaffWidget::setKeyIndex (int index)
{
    index = clampKeyIndex (index);
    if (index == keyIndex)
        return;

    keyIndex = index;
    repaint();
}

void MusicStaffWidget::setStaffFont (const juce::String& name)
{
    if (name == staffFont)
        return;

    staffFont = name;
    repaint();
}

void MusicStaffWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::keyIndex, keyIndex);

    if (staffFont.isNotEmpty())
        e.setAttribute (Keys::staffFont, staffFont);
}

void MusicStaffWidget::loadSettings (const juce::XmlElement& e)
{
    setKeyIndex (LayoutChoice::read (e, Keys::keyIndex, 0, LayoutChoice::clamped (0, keyCount - 1, 0)));
    setStaffFont (LayoutRead::readText (e, Keys::staffFont, {}, maxStaffFontNameLength));
}

std::unique_ptr<juce::Component> MusicStaffWidget::createSettingsEditor (std::function<void()> onChange)
{
    return std::make_unique<StaffSettingsEditor> (*this, std::move (onChange));
}

//==============================================================================
juce::PopupMenu MusicStaffWidget::buildKeyMenu() const
{
    juce::PopupMenu menu, major, minor;
    const auto& table = getKeyTable();

    for (size_t i = 0; i < table.size(); ++i)
        (table[i].minor ? minor : major).addItem ((int) i + 1, table[i].name, true, (int) i == keyIndex);

    menu.addSectionHeader ("Key");
    menu.addSubMenu ("Major", major);
    menu.addSubMenu ("Minor", minor);
    return menu;
}

void MusicStaffWidget::showKeyMenu()
{
    withLookAndFeelOf (buildKeyMenu(), *this).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (keyLabelBounds)),
                                  makeKeyMenuCallback (*this));
}

std::function<void (int)> MusicStaffWidget::makeKeyMenuCallback (MusicStaffWidget& widget)
{
    juce::Component::SafePointer<MusicStaffWidget> safe (&widget);

    return [safe] (int id)
    {
        if (auto* w = safe.getComponent())
            w->handleKeyMenuResult (id);
    };
}

void MusicStaffWidget::handleKeyMenuResult (int id)
{
    if (id < 1 || id > keyCount)
        return;

    const auto index = id - 1;
    setKeyIndex (index);

    // The editor answers a picked key by setting every widget's key; the widget may go meanwhile.
    juce::Component::SafePointer<MusicStaffWidget> safe (this);

    if (onKeyPicked)
        onKeyPicked (index);

    if (safe != nullptr && onLayoutChanged)
        onLayoutChanged();
}

void MusicStaffWidget::mouseDown (const juce::MouseEvent& e)
{
    if (keyLabelBounds.contains (e.getPosition()))
        showKeyMenu();
}

//==============================================================================
void MusicStaffWidget::paint (juce::Graphics& g)
{
    using namespace StaffLayout;

    const auto W = getWidth();
    const auto H = getHeight();

    // Whatever the system does not fit (a very low widget) is cut off at the edges.
    g.reduceClipRegion (getLocalBounds());

    const auto& key = getKeyInfo (keyIndex);
    const auto signatureCount = juce::jmin (std::abs (key.fifths), 7);
    const auto em = 8.0f * computeGeometry (W, H, signatureCount).G;
    const auto font = getStaffFontWithEm (em, staffFont);
    const auto clefFont = getStaffFontWithEm (0.82f * em, staffFont);
    const auto head = measureGlyphInk (font, Glyph::noteheadWhole);
    const auto signatureGlyph = getKeySignatureGlyph (key.fifths);
    const auto signatureWidth = signatureGlyph != 0 ? measureGlyphInk (font, signatureGlyph).getWidth() : 0.0f;

    const auto geo = computeGeometry (W, H, signatureCount, signatureWidth);
    const auto G = geo.G;
    const auto t = geo.lineThickness;

    // The key label, which also is the button that opens the key menu.
    const auto labelFont = getWidgetFont (0.72f * geo.labelFontSize, 500);
    const auto labelText = "Key: " + key.name;
    const auto labelWidth = juce::jmax (W - 16, 0);
    g.setColour (ThemePalette::textSecondary);
    g.setFont (labelFont);
    g.drawText (labelText, juce::Rectangle<int> (8, 8, labelWidth, geo.labelHeight),
                juce::Justification::centredLeft, false);
    const auto textWidth = juce::roundToInt (measureLineWidth (labelFont, labelText));
    keyLabelBounds = { 8, 8, juce::jmax (juce::jmin (textWidth + 12, labelWidth), 0), geo.labelHeight };

    // Staff lines, the system's bar line at the left and the closing line at the right.
    g.setColour (ThemePalette::textSecondary);
    for (int s = bassBottomLine; s <= trebleTopLine; s += 2)
        if (s != middleCStep)
            drawHorizontalLine (g, geo.xL, geo.xR, geo.yOfStep (s), t);

    const auto yBottom = geo.yTop + 20.0f * G;
    g.drawLine (geo.xL, geo.yTop, geo.xL, yBottom, 1.6f * t);
    g.drawLine (geo.xR, geo.yTop, geo.xR, yBottom, t);

    g.setColour (ThemePalette::text);
    drawGlyph (g, clefFont, Glyph::gClef, geo.xClef, geo.yOfStep (trebleClefStep));
    drawGlyph (g, clefFont, Glyph::fClef, geo.xClef, geo.yOfStep (bassClefStep));

    if (signatureGlyph != 0)
        for (auto staff : { Clef::treble, Clef::bass })
        {
            const auto steps = getKeySignatureSteps (key.fifths, staff);
            for (size_t i = 0; i < steps.size(); ++i)
                drawGlyph (g, font, signatureGlyph, geo.xKey + (float) i * geo.keyPitch, geo.yOfStep (steps[i]));
        }

    const auto placed = placeStaffNotes (collectStaffNotes (notes, key));
    if (placed.empty())
        return;

    const auto headX = [&] (const PlacedNote& p) { return geo.xNotes + (p.shifted ? head.getWidth() : 0.0f); };

    g.setColour (ThemePalette::textSecondary);
    for (const auto& p : placed)
    {
        const auto x = headX (p);
        for (auto s : p.ledgerSteps)
            drawHorizontalLine (g, x + head.getX() - 1.2f * G, x + head.getRight() + 1.2f * G, geo.yOfStep (s), t);
    }

    g.setColour (ThemePalette::text);
    for (const auto& p : placed)
        drawGlyph (g, font, Glyph::noteheadWhole, headX (p), geo.yOfStep (p.step) - head.getCentreY());

    // Accidentals line up on the note column even where a head moved aside.
    const auto holdsDoubleFlat = std::any_of (placed.begin(), placed.end(),
                                              [] (const PlacedNote& p) { return p.accidentalGlyph == Glyph::doubleFlat; });
    const auto doubleFlatExtra = holdsDoubleFlat ? measureGlyphInk (font, Glyph::doubleFlat).getWidth()
                                                       - measureGlyphInk (font, Glyph::flat).getWidth()
                                                 : 0.0f;
    const auto offsets = getAccidentalColumnOffsets (placed, G, doubleFlatExtra);

    for (const auto& p : placed)
        if (p.accidentalColumn >= 0 && p.accidentalGlyph != 0)
            drawGlyph (g, font, p.accidentalGlyph, geo.xNotes - offsets[(size_t) p.accidentalColumn],
                       geo.yOfStep (p.step));
}
