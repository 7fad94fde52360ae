#include "widgets/theory/PadGridWidget.h"

#include "ui/ColourMaps.h"
#include "ui/ThemePalette.h"
#include "layouts/LayoutChoice.h"
#include "layouts/LayoutFiles.h"

#include <algorithm>
#include <array>

namespace
{
    namespace Keys
    {
        const char* const cols = "padCols";
        const char* const rows = "padRows";
        const char* const base = "padBase";
        const char* const labels = "padLabels";
        const char* const colorMap = "padColorMap";
    }

    constexpr int numNotes = 128;
    constexpr int highestBaseChoice = 96;
    constexpr int middleCOctave = 4;
    constexpr int maxLabelMode = 2;
    constexpr int defaultVelocity = 100;

    juce::String noteNameWithOctave (int note)
    {
        return juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
    }

    class PadGridSettingsEditor : public juce::Component
    {
    public:
        PadGridSettingsEditor (PadGridWidget& w, std::function<void()> changeCallback)
            : widget (&w), onChange (std::move (changeCallback))
        {
            sizeLabel.setText ("Size", juce::dontSendNotification);
            baseLabel.setText ("Base", juce::dontSendNotification);
            colourLabel.setText ("Colour", juce::dontSendNotification);
            labelsLabel.setText ("Labels", juce::dontSendNotification);
            times.setText (juce::String::fromUTF8 ("\xc3\x97"), juce::dontSendNotification);
            times.setJustificationType (juce::Justification::centred);
            times.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
            addAndMakeVisible (times);

            for (auto* l : { &sizeLabel, &baseLabel, &colourLabel, &labelsLabel })
            {
                l->setColour (juce::Label::textColourId, ThemePalette::textSecondary);
                l->setJustificationType (juce::Justification::centredLeft);
                addAndMakeVisible (*l);
            }

            for (int i = 1; i <= PadGridGeometry::maxSide; ++i)
            {
                colsBox.addItem (juce::String (i), i);
                rowsBox.addItem (juce::String (i), i);
            }
            for (int note = 0; note <= highestBaseChoice; ++note)
                baseBox.addItem (noteNameWithOctave (note), note + 1);
            const auto mapNames = getColorMapNames();
            for (int i = 0; i < mapNames.size(); ++i)
                colourBox.addItem (mapNames[i], i + 1);
            labelsBox.addItem ("None", 1);
            labelsBox.addItem ("Pad numbers", 2);
            labelsBox.addItem ("Note names", 3);

            colsBox.setSelectedId (widget->getCols(), juce::dontSendNotification);
            rowsBox.setSelectedId (widget->getRows(), juce::dontSendNotification);
            showBase();
            colourBox.setSelectedId (widget->getColorMap() + 1, juce::dontSendNotification);
            labelsBox.setSelectedId (widget->getLabelMode() + 1, juce::dontSendNotification);

            colsBox.onChange = [this] { sizeChosen(); };
            rowsBox.onChange = [this] { sizeChosen(); };
            baseBox.onChange = [this]
            {
                const auto id = baseBox.getSelectedId();
                if (id < 1)
                    return;
                widget->setBaseNote (id - 1);
                showBase();
                changed();
            };
            colourBox.onChange = [this]
            {
                const auto id = colourBox.getSelectedId();
                if (id < 1)
                    return;
                widget->setColorMap (juce::jmin (id - 1, numColorMaps - 1));
                changed();
            };
            labelsBox.onChange = [this]
            {
                const auto id = labelsBox.getSelectedId();
                if (id < 1)
                    return;
                widget->setLabelMode (juce::jmin (id - 1, maxLabelMode));
                changed();
            };

            for (auto* c : { &colsBox, &rowsBox, &baseBox, &colourBox, &labelsBox })
                addAndMakeVisible (*c);
            setSize (236, 122);
        }

        void resized() override
        {
            auto area = getLocalBounds();
            const auto labelWidth = juce::jmin (getWidth(), 44);
            auto nextRow = [&area, labelWidth] (juce::Label& label)
            {
                auto row = area.removeFromTop (juce::jmin (area.getHeight(), 26));
                area.removeFromTop (juce::jmin (area.getHeight(), 6));
                label.setBounds (row.removeFromLeft (labelWidth));
                return row;
            };

            auto size = nextRow (sizeLabel);
            colsBox.setBounds (size.removeFromLeft (juce::jmin (size.getWidth(), 84)));
            times.setBounds (size.removeFromLeft (juce::jmin (size.getWidth(), 20)));
            rowsBox.setBounds (size);
            baseBox.setBounds (nextRow (baseLabel));
            colourBox.setBounds (nextRow (colourLabel));
            labelsBox.setBounds (nextRow (labelsLabel));
        }

    private:
        void changed()
        {
            if (onChange)
                onChange();
        }

        // The base may have been lowered to fit a bigger grid; a base above the choices shows none.
        void showBase()
        {
            const auto base = widget->getBaseNote();
            baseBox.setSelectedId (base <= highestBaseChoice ? base + 1 : 0, juce::dontSendNotification);
        }

        void sizeChosen()
        {
            if (colsBox.getSelectedId() < 1 || rowsBox.getSelectedId() < 1)
                return;
            widget->setGridSize (colsBox.getSelectedId(), rowsBox.getSelectedId());
            showBase();
            changed();
        }

        PadGridWidget* widget;
        std::function<void()> onChange;
        juce::Label sizeLabel, baseLabel, colourLabel, labelsLabel, times;
        juce::ComboBox colsBox, rowsBox, baseBox, colourBox, labelsBox;
    };
}

PadGridWidget::PadGridWidget (juce::MidiKeyboardState& state, std::function<int (int)> noteVelocity)
    : getNoteVelocity (std::move (noteVelocity)),
      keyboardState (state)
{
}

PadGridWidget::~PadGridWidget()
{
    // No note may stay held in the shared keyboard state once the pads are gone.
    releaseAllPadsQuietly();
}

//==============================================================================
PadGridGeometry PadGridWidget::getGeometry() const
{
    return PadGridGeometry::compute ((float) getWidth(), (float) getHeight(), padCols, padRows);
}

int PadGridWidget::getNoteAt (juce::Point<float> p) const
{
    const auto index = getPadIndexAt (p);
    if (index < 0)
        return -1;
    const auto note = padBase + index;
    return note < numNotes ? note : -1;
}

float PadGridWidget::getPadLevel (int note) const
{
    if (note < 0 || note >= numNotes)
        return 0.0f;

    if (pressedPads.isHeld (note))
        return padVelocity;

    if (getMidiDeviceId().isEmpty())
    {
        if (std::find (heldNotes.begin(), heldNotes.end(), note) == heldNotes.end())
            return 0.0f;
        const auto v = getNoteVelocity ? getNoteVelocity (note) : defaultVelocity;
        return (float) juce::jlimit (1, 127, v) / 127.0f;
    }

    return (float) getMidiInput().getVelocity (note) / 127.0f;
}

juce::String PadGridWidget::getPadLabel (int index) const
{
    const auto note = padBase + index;
    if (padLabels == 0 || note >= numNotes)
        return {};
    return padLabels == 1 ? juce::String (index + 1) : noteNameWithOctave (note);
}

//==============================================================================
void PadGridWidget::apply (const PadPointers::Change& change)
{
    if (change.released >= 0)
        keyboardState.noteOff (midiChannel, change.released, 0.0f);
    if (change.played >= 0)
        keyboardState.noteOn (midiChannel, change.played, padVelocity);
    repaint();
}

void PadGridWidget::pointerDown (int source, juce::Point<float> p)
{
    apply (pressedPads.press (source, getNoteAt (p)));
}

void PadGridWidget::pointerDrag (int source, juce::Point<float> p)
{
    if (pressedPads.isTracking (source))
        apply (pressedPads.move (source, getNoteAt (p)));
}

void PadGridWidget::pointerUp (int source)
{
    if (pressedPads.isTracking (source))
        apply (pressedPads.release (source));
}

void PadGridWidget::mouseDown (const juce::MouseEvent& e)
{
    // Only the left button plays; other presses are not tracked, so their drags play nothing.
    if (e.mods.isPopupMenu() || ! e.mods.isLeftButtonDown())
        return;
    pointerDown (e.source.getIndex(), e.position);
}

void PadGridWidget::mouseDrag (const juce::MouseEvent& e)
{
    pointerDrag (e.source.getIndex(), e.position);
}

void PadGridWidget::mouseUp (const juce::MouseEvent& e)
{
    pointerUp (e.source.getIndex());
}

void PadGridWidget::releaseAllPadsQuietly()
{
    for (auto note : pressedPads.releaseAll())
        keyboardState.noteOff (midiChannel, note, 0.0f);
}

void PadGridWidget::releaseAllPads()
{
    releaseAllPadsQuietly();
    repaint();
}

//==============================================================================
void PadGridWidget::setGridSize (int cols, int rows)
{
    cols = juce::jlimit (1, PadGridGeometry::maxSide, cols);
    rows = juce::jlimit (1, PadGridGeometry::maxSide, rows);
    if (cols == padCols && rows == padRows)
        return;

    releaseAllPads();
    padCols = cols;
    padRows = rows;
    padBase = juce::jlimit (0, numNotes - padCols * padRows, padBase);
    repaint();
}

void PadGridWidget::setBaseNote (int note)
{
    const auto b = note < 0 ? 0 : juce::jmin (note, numNotes - padCols * padRows);
    if (b != padBase)
    {
        releaseAllPads();
        padBase = b;
    }
    repaint();
}

void PadGridWidget::setLabelMode (int mode)
{
    mode = juce::jlimit (0, maxLabelMode, mode);
    if (mode == padLabels)
        return;
    padLabels = mode;
    repaint();
}

void PadGridWidget::setColorMap (int index)
{
    index = juce::jlimit (0, numColorMaps - 1, index);
    if (index == padColorMap)
        return;
    padColorMap = index;
    repaint();
}

void PadGridWidget::setMusicState (const MusicState& state)
{
    if (state.notes == heldNotes)
        return;
    heldNotes = state.notes;
    if (getMidiDeviceId().isEmpty())
        repaint();
}

void PadGridWidget::refresh()
{
    if (getMidiDeviceId().isEmpty())
        return;

    const auto count = getMidiInput().getChangeCount();
    if (count == lastPaintedChangeCount)
        return;
    lastPaintedChangeCount = count;
    repaint();
}

void PadGridWidget::setMidiDevice (const juce::String& deviceId, const juce::String& deviceName)
{
    if (deviceId == getMidiDeviceId() && deviceName == getMidiDeviceName())
        return;

    releaseAllPads();
    VizWidget::setMidiDevice (deviceId, deviceName);
    lastPaintedChangeCount = getMidiInput().getChangeCount() - 1u;
}

//==============================================================================
void PadGridWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (Keys::cols, padCols);
    e.setAttribute (Keys::rows, padRows);
    e.setAttribute (Keys::base, padBase);
    e.setAttribute (Keys::labels, padLabels);
    e.setAttribute (Keys::colorMap, padColorMap);
}

void PadGridWidget::loadSettings (const juce::XmlElement& e)
{
    setGridSize (LayoutRead::readInt (e, Keys::cols, defaultSide, 1, PadGridGeometry::maxSide),
                 LayoutRead::readInt (e, Keys::rows, defaultSide, 1, PadGridGeometry::maxSide));
    setBaseNote (LayoutRead::readInt (e, Keys::base, defaultBase, 0, numNotes - 1));
    setLabelMode (LayoutChoice::read (e, Keys::labels, 0, LayoutChoice::clamped (0, maxLabelMode, 0)));
    setColorMap (LayoutChoice::read (e, Keys::colorMap, 0, LayoutChoice::clamped (0, numColorMaps - 1, 0)));
}

std::unique_ptr<juce::Component> PadGridWidget::createSettingsEditor (std::function<void()> onChange)
{
    return std::make_unique<PadGridSettingsEditor> (*this, std::move (onChange));
}

//==============================================================================
juce::Colour PadGridWidget::baseColourFor (float level) const
{
    return padColorMap != 0 ? getColorMapColour (padColorMap, 0.3f + 0.7f * level) : ThemePalette::accent;
}

void PadGridWidget::paint (juce::Graphics& g)
{
    const auto geo = getGeometry();
    const auto count = padCols * padRows;

    std::array<float, PadGridGeometry::maxSide * PadGridGeometry::maxSide> levels {};
    for (int i = 0; i < count; ++i)
        levels[(size_t) i] = getPadLevel (padBase + i);

    if (isGlowEnabled() && geo.cell > 0.0f)
    {
        juce::Path lit;
        float highest = 0.0f;
        for (int i = 0; i < count; ++i)
            if (levels[(size_t) i] > 0.0f)
            {
                lit.addRoundedRectangle (geo.getPadBounds (i), geo.corner);
                highest = juce::jmax (highest, levels[(size_t) i]);
            }

        if (! lit.isEmpty())
        {
            glowStyle.configure (baseColourFor (highest), geo.cell);
            glowStyle.render (g, lit);
        }
    }

    const auto labelFont = getWidgetFont (geo.labelSize, 500);

    for (int i = 0; i < count; ++i)
    {
        const auto pad = geo.getPadBounds (i);
        const auto level = levels[(size_t) i];

        if (level > 0.0f)
        {
            const auto base = baseColourFor (level);
            g.setColour (ThemePalette::controlBackground.interpolatedWith (base, 0.12f + 0.88f * level));
            g.fillRoundedRectangle (pad, geo.corner);

            const auto lighten = [level] (juce::uint8 c)
            {
                return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) / (1.0f + 0.4f * level));
            };
            const juce::Colour edge (lighten (base.getRed()), lighten (base.getGreen()), lighten (base.getBlue()));
            g.setColour (edge.withAlpha (0.35f + 0.65f * level));
            g.drawRoundedRectangle (pad, geo.corner, 1.5f);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient::vertical (ThemePalette::raisedBackground, pad.getY(),
                                                               ThemePalette::controlBackground, pad.getBottom()));
            g.fillRoundedRectangle (pad, geo.corner);
            g.setColour (ThemePalette::outline);
            g.drawRoundedRectangle (pad, geo.corner, 1.0f);
        }

        const auto label = getPadLabel (i);
        if (label.isNotEmpty())
        {
            g.setColour (level > 0.0f ? ThemePalette::text : ThemePalette::textSecondary);
            g.setFont (labelFont);
            g.drawText (label, pad, juce::Justification::centred, false);
        }
    }

    if (getMidiDeviceId().isNotEmpty() && ! getMidiInput().isOpen())
    {
        g.setColour (ThemePalette::textMuted);
        g.setFont (getWidgetFont (10.0f, 400));
        g.drawText (getMidiDeviceName() + juce::String::fromUTF8 (" \xe2\x80\x94 waiting for device"),
                    juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 14)),
                    juce::Justification::centred, false);
    }
}
