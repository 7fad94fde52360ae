#include "widgets/theory/KeyboardWidget.h"

#include "layouts/LayoutChoice.h"
#include "layouts/LayoutFiles.h"

#include "theory/DegreeLabels.h"
#include "theory/KeyTable.h"
#include "theory/NoteLabels.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

#include <cmath>
#include <limits>

namespace
{
    namespace Keys
    {
        const char* const low = "kbLow";
        const char* const high = "kbHigh";
        const char* const style = "kbStyle";
        const char* const showSustain = "kbShowSustain";
        const char* const showNoteNames = "kbShowNoteNames";
        const char* const noteLabelMode = "kbNoteLabelMode";
        const char* const showOctaves = "kbShowOctaves";
    }

    constexpr int middleCOctave = 4;

    class KeyboardSettingsEditor : public juce::Component
    {
    public:
        KeyboardSettingsEditor (KeyboardWidget& w, std::function<void()> changeCallback)
            : widget (&w), onChange (std::move (changeCallback))
        {
            for (auto* l : { &keysLabel, &startLabel, &themeLabel, &showLabel })
            {
                l->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
                l->setJustificationType (juce::Justification::centredLeft);
                addAndMakeVisible (*l);
            }
            keysLabel.setText ("Keys", juce::dontSendNotification);
            startLabel.setText ("Start", juce::dontSendNotification);
            themeLabel.setText ("Theme", juce::dontSendNotification);
            showLabel.setText ("Show", juce::dontSendNotification);

            for (size_t i = 0; i < keyboardSizePresets.size(); ++i)
                keysCombo.addItem (juce::String (keyboardSizePresets[i].numKeys) + " keys", (int) i + 1);
            const auto preset = KeyboardWidgetLayout::findSizePresetIndex (widget->getLowestNote(), widget->getHighestNote());
            if (preset >= 0)
                keysCombo.setSelectedId (preset + 1, juce::dontSendNotification);

            rebuildStartList();

            const auto& looks = getKeyboardLooks();
            for (size_t i = 0; i < looks.size(); ++i)
            {
                themeCombo.addItem (looks[i].name, (int) i + 1);
                if (looks[i].name == widget->getLookName())
                    themeCombo.setSelectedId ((int) i + 1, juce::dontSendNotification);
            }

            showSustain.setButtonText ("Show sustain toggle");
            showSustain.setToggleState (widget->getShowSustain(), juce::dontSendNotification);
            showNames.setButtonText ("Show note names");
            showNames.setToggleState (widget->getShowNoteNames(), juce::dontSendNotification);

            showCombo.addItem ("Note names", 1);
            showCombo.addItem ("Degrees (I bIII V)", 2);
            showCombo.addItem ("Degrees (1 b3 5)", 3);
            showCombo.setSelectedId (widget->getNoteLabelMode() + 1, juce::dontSendNotification);
            showLabel.setEnabled (widget->getShowNoteNames());
            showCombo.setEnabled (widget->getShowNoteNames());

            showOctaves.setButtonText ("Show octave labels");
            showOctaves.setToggleState (widget->getShowOctaves(), juce::dontSendNotification);

            keysCombo.onChange = [this] { keysChosen(); };
            startCombo.onChange = [this]
            {
                const auto id = startCombo.getSelectedId();
                if (id < 1)
                    return;
                widget->setKeyRange (id - 1, id - 1 + widget->getHighestNote() - widget->getLowestNote());
                changed();
            };
            themeCombo.onChange = [this]
            {
                const auto id = themeCombo.getSelectedId();
                if (id < 1 || id > (int) getKeyboardLooks().size())
                    return;
                widget->setLook (getKeyboardLooks()[(size_t) id - 1].name);
                changed();
            };
            showSustain.onClick = [this] { widget->setShowSustain (showSustain.getToggleState()); changed(); };
            showNames.onClick = [this]
            {
                widget->setShowNoteNames (showNames.getToggleState());
                showLabel.setEnabled (showNames.getToggleState());
                showCombo.setEnabled (showNames.getToggleState());
                changed();
            };
            showCombo.onChange = [this]
            {
                const auto id = showCombo.getSelectedId();
                if (id < 1)
                    return;
                widget->setNoteLabelMode (id - 1);
                changed();
            };
            showOctaves.onClick = [this] { widget->setShowOctaves (showOctaves.getToggleState()); changed(); };

            for (auto* c : { &keysCombo, &startCombo, &themeCombo })
                addAndMakeVisible (*c);
            addAndMakeVisible (showSustain);
            addAndMakeVisible (showNames);
            addAndMakeVisible (showCombo);
            addAndMakeVisible (showOctaves);
            setSize (236, 220);
        }

        void resized() override
        {
            auto area = getLocalBounds();
            const auto labelWidth = juce::jmin (getWidth(), 44);

            auto nextRow = [&area]
            {
                auto row = area.removeFromTop (juce::jmin (area.getHeight(), 26));
                area.removeFromTop (juce::jmin (area.getHeight(), 6));
                return row;
            };
            auto comboRow = [&] (juce::Label& l, juce::ComboBox& c)
            {
                auto row = nextRow();
                l.setBounds (row.removeFromLeft (labelWidth));
                c.setBounds (row);
            };

            comboRow (keysLabel, keysCombo);
            comboRow (startLabel, startCombo);
            comboRow (themeLabel, themeCombo);
            showSustain.setBounds (nextRow());
            showNames.setBounds (nextRow());
            comboRow (showLabel, showCombo);
            showOctaves.setBounds (nextRow());
        }

    private:
        void changed()
        {
            if (onChange)
                onChange();
        }

        void keysChosen()
        {
            const auto id = keysCombo.getSelectedId();
            if (id < 1 || id > (int) keyboardSizePresets.size())
                return;

            const auto range = KeyboardWidgetLayout::rangeForSizePreset (keyboardSizePresets[(size_t) id - 1],
                                                                         widget->getLowestNote());
            widget->setKeyRange (range.low, range.high);
            rebuildStartList();
            changed();
        }

        void rebuildStartList()
        {
            startCombo.clear (juce::dontSendNotification);
            const auto notes = KeyboardWidgetLayout::getStartNoteChoices (widget->getLowestNote(), widget->getHighestNote());
            for (auto n : notes)
                startCombo.addItem (juce::MidiMessage::getMidiNoteName (n, true, true, middleCOctave), n + 1);
            startCombo.setSelectedId (widget->getLowestNote() + 1, juce::dontSendNotification);
            startCombo.setEnabled (notes.size() >= 2);
        }

        KeyboardWidget* widget;
        std::function<void()> onChange;
        juce::Label keysLabel, startLabel, themeLabel, showLabel;
        juce::ComboBox keysCombo, startCombo, themeCombo, showCombo;
        juce::ToggleButton showSustain, showNames, showOctaves;
    };
}

KeyboardWidget::KeyboardWidget (juce::MidiKeyboardState& state, std::function<bool()> getSustain,
                                std::function<void (bool)> sustainChanged)
    : getSustainState (std::move (getSustain)),
      onSustainChanged (std::move (sustainChanged)),
      keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard),
      lookName (getKeyboardLooks().front().name)
{
    keyboard.setAvailableRange (lowestNote, highestNote);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setOctaveForMiddleC (middleCOctave);
    keyboard.setLook (findKeyboardLook (lookName));
    addAndMakeVisible (keyboard);
}

KeyboardWidget::~KeyboardWidget() = default;

void KeyboardWidget::setKeyRange (int low, int high)
{
    const auto r = KeyboardWidgetLayout::clampKeyRange (low, high);
    if (r.low == lowestNote && r.high == highestNote)
        return;

    lowestNote = r.low;
    highestNote = r.high;
    keyboard.setAvailableRange (lowestNote, highestNote);
    resized();
    repaint();
}

void KeyboardWidget::setLook (const juce::String& name)
{
    lookName = name;
    keyboard.setLook (findKeyboardLook (name));
}

void KeyboardWidget::setShowSustain (bool on)
{
    if (on == showSustain)
        return;
    showSustain = on;
    resized();
    repaint();
}

void KeyboardWidget::setShowNoteNames (bool on)
{
    if (on == showNoteNames)
        return;
    showNoteNames = on;
    resized();
    repaint();
}

void KeyboardWidget::setNoteLabelMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);
    if (mode == noteLabelMode)
        return;
    noteLabelMode = mode;
    if (showNoteNames)
        repaint();
}

void KeyboardWidget::setShowOctaves (bool on)
{
    showOctaves = on;
    if (keyboard.showOctaveLabels != on)
    {
        keyboard.showOctaveLabels = on;
        keyboard.repaint();
    }
}

int KeyboardWidget::getLabelBandHeight() const
{
    return KeyboardWidgetLayout::getLabelBandHeight (showSustain, showNoteNames, getWidth(), getHeight(),
                                                     lowestNote, highestNote);
}

void KeyboardWidget::resized()
{
    const auto band = getLabelBandHeight();
    keyboard.setBounds (0, band, getWidth(), juce::jmax (0, getHeight() - band));

    const auto keyWidth = KeyboardWidgetLayout::getFittingKeyWidth (getWidth(), keyboard.getRangeStart(), keyboard.getRangeEnd());
    if (keyWidth > 0.0f)
        keyboard.setKeyWidth (keyWidth);
}

juce::String KeyboardWidget::getNoteLabel (int note) const
{
    return getNoteOrDegreeLabel (note, chordRoot, chordKind, getKeyInfo (globalKeyIndex).tonic, noteLabelMode);
}

void KeyboardWidget::paint (juce::Graphics& g)
{
    sustainToggleBounds = {};
    const auto band = getLabelBandHeight();
    if (band <= 0)
        return;

    const auto bandHeight = juce::jmin (getHeight(), band);

    if (showNoteNames && ! heldNotes.empty())
    {
        const auto f = KeyboardWidgetLayout::getLabelFontSize (keyboard.getKeyWidth());
        const auto font = getWidgetFont (f, 500);

        struct Label { float centreX; juce::String text; };
        std::vector<Label> labels;
        std::vector<KeyboardWidgetLayout::LabelSpan> spans;

        for (auto note : heldNotes)
        {
            if (note < keyboard.getRangeStart() || note > keyboard.getRangeEnd())
                continue;

            const auto key = keyboard.getRectangleForKey (note);
            if (key.isEmpty())
                continue;

            const auto text = getNoteLabel (note);
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);
            const auto textWidth = glyphs.getBoundingBox (0, -1, false).getWidth();
            const auto centreX = (float) keyboard.getX() + key.getX() + key.getWidth() / 2.0f;
            labels.push_back ({ centreX, text });
            spans.push_back ({ centreX, textWidth / 2.0f + 3.0f });
        }

        int rows = 1;
        const auto rowOf = KeyboardWidgetLayout::assignLabelRows (spans, rows);

        // Rows the band cannot hold are left out rather than drawn over one another; their keys
        // still light up.
        rows = juce::jmin (rows, KeyboardWidgetLayout::getLabelRowCapacity (band, f));
        const auto h = juce::jmin ((float) band / (float) rows, f + 4.0f);
        const auto b = juce::jmax (2.2f * f, 32.0f);

        g.setColour (ThemePalette::text);
        g.setFont (font);

        for (size_t i = 0; i < labels.size(); ++i)
        {
            if (rowOf[i] >= rows)
                continue;

            const juce::Rectangle<float> box (labels[i].centreX - b / 2.0f,
                                              (float) bandHeight - (float) (rowOf[i] + 1) * h, b, h);
            g.drawText (labels[i].text, box.getSmallestIntegerContainer(), juce::Justification::centred, false);
        }
    }

    if (showSustain)
    {
        const auto on = getSustainState ? getSustainState() : false;
        const auto t = juce::jlimit (11.0f, 24.0f, 0.4f * (float) band);
        const auto d = KeyboardWidgetLayout::getSustainDotDiameter (band);
        const auto p = (float) juce::jlimit (0, 20, band);
        const juce::Rectangle<float> dot (6.0f, (p - d) / 2.0f, d, d);

        if (on)
        {
            g.setColour (LabelContrast::shadeOn ({ ThemePalette::background }, ThemePalette::accent,
                                                 LabelContrast::minimumGraphicRatio));
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (ThemePalette::textMuted);
            g.drawEllipse (dot, 1.5f);
        }

        const auto font = getWidgetFont (t, 500);
        const auto n = juce::roundToInt (d);
        const auto a = juce::jmax (0, juce::jmax (getWidth() - 12, 0) - n - 6);
        g.setFont (font);
        g.setColour (on ? ThemePalette::text : ThemePalette::textSecondary);
        g.drawText ("Sustain", juce::Rectangle<float> ((float) (n + 12), 0.0f, (float) a, p),
                    juce::Justification::centredLeft, false);

        const auto textWidth = juce::roundToInt (font.getStringWidthFloat ("Sustain"));
        sustainToggleBounds = { 6, 0, juce::jmax (0, n + 6 + juce::jmin (textWidth + 4, a)), bandHeight };
    }
}

void KeyboardWidget::mouseDown (const juce::MouseEvent& e)
{
    if (showSustain && getSustainState && onSustainChanged && sustainToggleBounds.contains (e.getPosition()))
    {
        onSustainChanged (! getSustainState());
        repaint();
    }
}

void KeyboardWidget::setMusicState (const MusicState& state)
{
    if (getMidiDeviceId().isNotEmpty())
        keyboard.setExternalNotes (state);
    else
        keyboard.clearExternalNotes();

    const auto kind = state.chord.root >= 0 ? state.chord.kind : chordKindNone;

    if (state.notes == heldNotes && state.chordRoot == chordRoot && kind == chordKind)
        return;

    heldNotes = state.notes;
    chordRoot = state.chordRoot;
    chordKind = kind;

    if (showNoteNames)
        repaint();
}

void KeyboardWidget::setGlobalKeyIndex (int keyIndex)
{
    if (keyIndex == globalKeyIndex)
        return;

    globalKeyIndex = keyIndex;
    if (showNoteNames && (noteLabelMode == 1 || noteLabelMode == 2) && chordRoot < 0)
        repaint();
}

void KeyboardWidget::setMidiDevice (const juce::String& deviceId, const juce::String& deviceName)
{
    VizWidget::setMidiDevice (deviceId, deviceName);

    // With an own device the keys stay dark until that device sends notes.
    if (getMidiDeviceId().isEmpty())
        keyboard.clearExternalNotes();
    else
        keyboard.setExternalNotes (MusicState {});
}

void KeyboardWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::low, lowestNote);
    e.setAttribute (Keys::high, highestNote);
    e.setAttribute (Keys::style, lookName);
    e.setAttribute (Keys::showSustain, showSustain ? 1 : 0);
    e.setAttribute (Keys::showNoteNames, showNoteNames ? 1 : 0);
    e.setAttribute (Keys::noteLabelMode, noteLabelMode);
    e.setAttribute (Keys::showOctaves, showOctaves ? 1 : 0);
}

void KeyboardWidget::loadSettings (const juce::XmlElement& e)
{
    // The range is clamped as a pair by setKeyRange; only the reading of the numbers is ours here.
    constexpr int anyInt = std::numeric_limits<int>::max();
    setKeyRange (LayoutRead::readInt (e, Keys::low, KeyboardWidgetLayout::defaultLowestNote, -anyInt, anyInt),
                 LayoutRead::readInt (e, Keys::high, KeyboardWidgetLayout::defaultHighestNote, -anyInt, anyInt));
    setLook (e.getStringAttribute (Keys::style, getKeyboardLooks().front().name));
    setShowSustain (e.getBoolAttribute (Keys::showSustain, true));
    setShowNoteNames (e.getBoolAttribute (Keys::showNoteNames, true));
    setNoteLabelMode (LayoutChoice::read (e, Keys::noteLabelMode, 0, LayoutChoice::clamped (0, 2, 0)));
    setShowOctaves (e.getBoolAttribute (Keys::showOctaves, true));
}

std::unique_ptr<juce::Component> KeyboardWidget::createSettingsEditor (std::function<void()> onChange)
{
    return std::make_unique<KeyboardSettingsEditor> (*this, std::move (onChange));
}
