#include "editor/StatusBar.h"

#include "editor/FileReveal.h"
#include "engine/recording/VideoFileFormat.h"
#include "theory/KeyTable.h"
#include "ui/FontRegistry.h"
#include "ui/KeyFocus.h"
#include "ui/ThemePalette.h"
#include "widgets/rhythm/MetronomeBar.h"
#include "widgets/rhythm/MetronomeBarLayout.h"

namespace
{
    constexpr int sideMargin = 12;
    constexpr int gapWidth = 8;
    constexpr int dividerSlot = 16;
    constexpr int dragStartPixels = 7;
    constexpr float itemFontSize = 14.5f;
    constexpr float messageFontSize = 12.5f;
    constexpr float tagFontSize = 10.5f;
    constexpr float tempoFontSize = 14.5f;

    juce::Font labelFont()   { return getInterfaceFont (itemFontSize, 500); }
    juce::Font valueFont()   { return getInterfaceFont (itemFontSize, 700); }
    juce::Font messageFont() { return getInterfaceFont (messageFontSize, 500); }
    juce::Font tagFont()     { return getNoteFont (tagFontSize, 500); }

    int widthOf (const juce::Font& font, const juce::String& text)
    {
        return text.isEmpty() ? 0 : MetronomeBarRules::textWidth (font, text);
    }

    // The area as a strip that slots are taken from: from the left, or from the right end.
    struct Strip
    {
        juce::Rectangle<int> area;

        juce::Rectangle<int> takeLeft (int n)
        {
            n = juce::jlimit (0, area.getWidth(), n);
            const auto slot = area.withWidth (n);
            area.setLeft (area.getX() + n);
            return slot;
        }

        void gap() { takeLeft (juce::jmin (gapWidth, area.getWidth())); }

        // A control of a preferred width, centred in its slot at the given height.
        juce::Rectangle<int> placeCentred (int preferred, int height)
        {
            const auto s = juce::jmin (area.getWidth(), preferred);
            const auto slot = takeLeft (s);
            return { slot.getX() + (s - preferred) / 2, area.getY() + (area.getHeight() - height) / 2, preferred, height };
        }
    };

    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
}

//==============================================================================
juce::String StatusBar::RecordControl::getLabel() const
{
    return recording ? "Stop" : "Record";
}

juce::String StatusBar::RecordControl::getTagText() const
{
    if (recording)
        return juce::String::formatted ("%02d:%02d", elapsedSeconds / 60, elapsedSeconds % 60);

    static const char* const names[] = { "AUDIO", "VIDEO", "MIDI" };
    return names[juce::jlimit (0, 2, format)];
}

int StatusBar::RecordControl::getPreferredWidth() const
{
    return widthOf (labelFont(), getLabel()) + widthOf (tagFont(), getTagText()) + 85;
}

void StatusBar::RecordControl::paint (juce::Graphics& g)
{
    using namespace ThemePalette;
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));

    g.setColour (recording ? accent.withAlpha ((juce::uint8) 0x24) : fieldBackground);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (recording ? accent.withAlpha ((juce::uint8) 0xBF) : controlOutline);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setColour (separator);
    g.fillRect (w - juce::jmin (w, chooserWidth), h / 2 - 8, 1, 16);

    g.setColour (accentMark);
    g.fillEllipse (12.0f, (float) h / 2.0f - 3.0f, 6.0f, 6.0f);

    const auto label = getLabel();
    const auto labelW = widthOf (labelFont(), label);
    g.setColour (text);
    g.setFont (labelFont());
    g.drawText (label, juce::Rectangle<int> (26, 0, labelW + 4, h), juce::Justification::centredLeft, false);

    const auto tag = getTagText();
    const auto tagW = widthOf (tagFont(), tag);
    const juce::Rectangle<float> pill ((float) (labelW + 34), (float) h / 2.0f - 9.0f, (float) (tagW + 14), 18.0f);
    g.setColour (recording ? selectedBackground.withAlpha (0.55f) : selectedBackground);
    g.fillRoundedRectangle (pill, 3.0f);
    g.setColour (recording ? textSecondary : textFaint);
    g.setFont (tagFont());
    g.drawText (tag, pill, juce::Justification::centred, false);

    const auto cx = (float) (w - chooserWidth + 13);
    const auto cy = (float) h / 2.0f;
    juce::Path mark;
    mark.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (textFaint);
    g.fillPath (mark);
}

void StatusBar::RecordControl::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    if (e.x < getWidth() - chooserWidth)
    {
        if (onClick != nullptr)
            onClick();
    }
    else if (onFormatMenu != nullptr)
    {
        onFormatMenu();
    }
}

//==============================================================================
StatusBar::GrabClipButton::GrabClipButton()
    : IconTextButton ("Grab")
{
    startFileDrag = [this] (const juce::File& file)
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
    };
}

void StatusBar::GrabClipButton::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    IconTextButton::mouseDown (e);
}

void StatusBar::GrabClipButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || e.getDistanceFromDragStart() <= dragStartPixels || getFile == nullptr)
    {
        IconTextButton::mouseDrag (e);
        return;
    }

    dragStarted = true;
    const auto file = getFile();
    if (file.existsAsFile() && startFileDrag != nullptr)
        startFileDrag (file);

    setState (juce::Button::buttonNormal);
}

void StatusBar::GrabClipButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
    {
        // The press became a drag: no click follows.
        dragStarted = false;
        setState (juce::Button::buttonNormal);
        return;
    }

    IconTextButton::mouseUp (e);
}

//==============================================================================
StatusBar::StatusBar()
{
    recordControl.setTooltip (juce::String::fromUTF8 ("Start / stop recording \xe2\x80\x94 click the \xe2\x96\xbe to pick a format"));
    recordControl.onClick = [this] { if (onRecordClicked != nullptr) onRecordClicked(); };
    recordControl.onFormatMenu = [this] { showRecordFormatMenu(); };
    addAndMakeVisible (recordControl);

    grabButton.setStyle (buttonStyleField);
    grabButton.setIcon (iconDownArrow);
    grabButton.setDashedOutline();
    grabButton.setTooltip (juce::String::fromUTF8 ("Audio only \xe2\x80\x94 click to save the last N seconds, or drag it into your DAW"));
    grabButton.getFile = [this] { return grabClip != nullptr ? grabClip() : juce::File(); };
    grabButton.onClick = [this] { runGrab(); };
    addAndMakeVisible (grabButton);
    updateGrabText();

    sustainButton.setStyle (buttonStyleField);
    sustainButton.setDotColour (ThemePalette::accentMark);
    sustainButton.setTooltip ("Toggle sustain");
    sustainButton.onClick = [this] { if (onSustainToggled != nullptr) onSustainToggled (! sustainOn); };
    addAndMakeVisible (sustainButton);

    revealButton.setStyle (buttonStyleField);
    revealButton.setTooltip ("Show the saved file in the file manager");
    revealButton.onClick = [this]
    {
        const juce::File file (revealPath);
        if (revealPath.isNotEmpty() && file.existsAsFile())
            FileReveal::reveal (file);
    };
    addChildComponent (revealButton);
}

StatusBar::~StatusBar()
{
    stopTimer();
}

void StatusBar::runGrab()
{
    const auto file = grabClip != nullptr ? grabClip() : juce::File();
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    setSavedFile (file);
    if (onClipSaved != nullptr)
        onClipSaved (file);
}

//==============================================================================
void StatusBar::setRecording (bool isRecording)
{
    if (isRecording == recording && recordControl.recording == isRecording)
        return;

    recording = isRecording;
    recordControl.recording = isRecording;
    recordControl.repaint();
    resized();
}

void StatusBar::setRecordFormat (int format)
{
    if (format == recordFormat)
        return;

    recordFormat = format;
    const auto clamped = juce::jlimit (0, 2, format);
    if (clamped != recordControl.format)
    {
        recordControl.format = clamped;
        recordControl.repaint();
    }
    resized();
}

void StatusBar::setElapsedSeconds (int seconds)
{
    if (! recordControl.recording || seconds == recordControl.elapsedSeconds)
        return;

    recordControl.elapsedSeconds = seconds;
    recordControl.repaint();
}

void StatusBar::setSustainState (bool on)
{
    if (on == sustainOn && sustainButton.getStyle() == (on ? buttonStyleAccent : buttonStyleField))
        return;

    sustainOn = on;
    sustainButton.setStyle (on ? buttonStyleAccent : buttonStyleField);
    sustainButton.repaint();
}

void StatusBar::setMidiActivity (bool active)
{
    if (active == midiActive)
        return;

    midiActive = active;
    repaintMidiIndicator();
}

void StatusBar::setMidiInputOpen (bool open)
{
    if (open == midiInputOpen)
        return;

    midiInputOpen = open;
    repaintMidiIndicator();
}

void StatusBar::repaintMidiIndicator()
{
    if (itemVisible[StatusBarItem::midiIn] && ! midiArea.isEmpty())
        repaint (midiArea.expanded (4));
}

void StatusBar::setClipSeconds (int seconds)
{
    if (seconds == clipSeconds)
        return;

    clipSeconds = seconds;
    updateGrabText();
    resized();
}

void StatusBar::setKeyIndex (int index)
{
    if (index == keyIndex)
        return;

    keyIndex = index;
    resized();
}

void StatusBar::setItemVisible (int item, bool visible)
{
    if (item < 0 || item >= StatusBarItem::count || itemVisible[(size_t) item] == visible)
        return;

    itemVisible[(size_t) item] = visible;
    resized();
}

void StatusBar::setVideoAvailable (bool available)
{
    videoAvailable = available;
}

void StatusBar::setVideoFormat (int format)
{
    videoFormat = format;
}

void StatusBar::setSavedFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;

    revealPath = file.getFullPathName();
    savedMessage = "Saved to " + revealPath;
    startTimer (messageMs);
    resized();
}

void StatusBar::timerCallback()
{
    stopTimer();
    savedMessage = {};
    revealPath = {};
    resized();
}

void StatusBar::attachMetronome (MetronomeSettings* settings)
{
    if (settings == nullptr)
        return;

    if (tempoBar == nullptr)
    {
        tempoBar = std::make_unique<MetronomeBar> (*settings);
        tempoBar->fixedFontSize = tempoFontSize;
        tempoBar->resized();
        tempoBar->repaint();
        addChildComponent (*tempoBar);
    }

    resized();
}

void StatusBar::updateGrabText()
{
    grabButton.setButtonText ("Grab " + juce::String (clipSeconds) + " s");
}

//==============================================================================
juce::String StatusBar::keyDisplayName (int index)
{
    const auto& key = getKeyInfo (juce::jlimit (0, keyCount - 1, index));
    if (key.minor)
        return (key.name.endsWith ("m") ? key.name.dropLastCharacters (1) : key.name) + " minor";
    return key.name + " major";
}

juce::String StatusBar::shortenToFit (const juce::String& text, const juce::Font& font, int width)
{
    if (widthOf (font, text) <= width)
        return text;

    auto rest = text;
    while (rest.length() >= 2 && widthOf (font, ellipsis + rest) > width)
        rest = rest.substring (1);
    return ellipsis + rest;
}

//==============================================================================
bool StatusBar::layOutMessage (juce::Rectangle<int> area)
{
    revealButton.setVisible (false);
    shownMessage = {};
    messageArea = area;

    if (savedMessage.isEmpty())
        return true;

    const auto goW = revealButton.getPreferredWidth();
    if (area.getWidth() < goW + 100)
        return false;

    const auto avail = juce::jmax (area.getWidth() - goW - 8, 20);
    shownMessage = shortenToFit (savedMessage, messageFont(), avail);
    const auto w = juce::jmax (juce::jmin (avail, widthOf (messageFont(), shownMessage)), 0);
    messageArea = area.withWidth (w);
    revealButton.setBounds (area.getX() + w + 8, area.getY() + (area.getHeight() - controlHeight) / 2, goW, controlHeight);
    revealButton.setVisible (true);
    return true;
}

void StatusBar::resized()
{
    const auto width = getWidth(), height = getHeight();
    Strip strip { { sideMargin, 0, juce::jmax (width - 2 * sideMargin, 0), height } };
    keyArea = {};
    midiArea = {};

    const auto shown = [this] (int item) { return itemVisible[(size_t) item]; };

    // In a narrow window the items do not all fit: one that would be cut at the right edge (or
    // squeezed under its neighbour) is left out instead, and the items after it still get their turn.
    const auto fits = [&strip] (int preferred) { return preferred <= strip.area.getWidth(); };

    if (shown (StatusBarItem::key))
    {
        const auto labelW = widthOf (labelFont(), "Key");
        const auto valueW = widthOf (valueFont(), keyDisplayName (keyIndex));
        const auto w = labelW + valueW + 14;

        if (fits (w))
        {
            keyArea = { strip.area.getRight() - w, strip.area.getY(), w, strip.area.getHeight() };
            strip.area.setWidth (strip.area.getWidth() - w);
            strip.area.setWidth (strip.area.getWidth() - juce::jmin (gapWidth, strip.area.getWidth()));
        }
    }

    const auto placeControl = [&] (juce::Component& control, int item, int preferred, int controlH)
    {
        const auto show = shown (item) && fits (preferred);
        control.setVisible (show);
        if (show)
        {
            control.setBounds (strip.placeCentred (preferred, controlH));
            strip.gap();
        }
        return show;
    };

    const auto recordShown = placeControl (recordControl, StatusBarItem::record, recordControl.getPreferredWidth(), controlHeight);
    const auto grabShown = placeControl (grabButton, StatusBarItem::grab, grabButton.getPreferredWidth(), controlHeight);

    dividerX = -1;
    const auto tempoShown = tempoBar != nullptr && shown (StatusBarItem::tempo);
    auto dividerSlotX = -1;
    if ((recordShown || grabShown) && (shown (StatusBarItem::sustain) || shown (StatusBarItem::midiIn) || tempoShown))
    {
        const auto slot = strip.takeLeft (juce::jmin (dividerSlot, strip.area.getWidth()));
        dividerSlotX = slot.getX() + slot.getWidth() / 2;
    }

    auto performanceShown = placeControl (sustainButton, StatusBarItem::sustain, sustainButton.getPreferredWidth(), controlHeight);

    if (shown (StatusBarItem::midiIn))
    {
        const auto w = 7 + widthOf (labelFont(), "MIDI in") + 16;
        if (fits (w))
        {
            midiArea = strip.takeLeft (w);
            strip.gap();
            performanceShown = true;
        }
    }

    if (tempoBar != nullptr)
    {
        const auto h = juce::jmin (height - 8, 34);
        if (placeControl (*tempoBar, StatusBarItem::tempo, tempoBar->computeLayout (h).getPreferredWidth(), h))
            performanceShown = true;
    }

    // The divider parts two groups, so it shows only when something stands on its right.
    if (performanceShown)
        dividerX = dividerSlotX;

    const juce::Rectangle<int> message { strip.area.getX() + 4, strip.area.getY(),
                                         juce::jmax (strip.area.getWidth() - 8, 0), height };
    if (! layOutMessage (message))
    {
        // Too little room: the record control and the message only.
        grabButton.setVisible (false);
        sustainButton.setVisible (false);
        if (tempoBar != nullptr)
            tempoBar->setVisible (false);
        midiArea = {};
        keyArea = {};
        dividerX = -1;

        Strip compact { { sideMargin, 0, juce::jmax (width - 2 * sideMargin, 0), height } };
        recordControl.setVisible (shown (StatusBarItem::record));
        if (shown (StatusBarItem::record))
        {
            recordControl.setBounds (compact.placeCentred (recordControl.getPreferredWidth(), controlHeight));
            compact.gap();
        }
        layOutMessage ({ compact.area.getX() + 4, 0, juce::jmax (compact.area.getWidth() - 8, 0), height });
    }

    repaint();
}

//==============================================================================
void StatusBar::paint (juce::Graphics& g)
{
    using namespace ThemePalette;
    const auto height = getHeight();

    g.fillAll (barBackground);
    g.setColour (divider);
    g.fillRect (0, 0, getWidth(), 1);

    if (dividerX >= 0)
    {
        g.setColour (separator);
        g.fillRect (dividerX, height / 2 - 9, 1, 18);
    }

    if (itemVisible[StatusBarItem::midiIn] && ! midiArea.isEmpty())
    {
        const auto cy = (float) (midiArea.getY() + midiArea.getHeight() / 2) - 3.5f;
        const auto x = (float) midiArea.getX();
        const juce::Colour green (midiDotColour);
        if (! midiInputOpen)
        {
            // Nothing to listen to: no green, whatever else plays notes.
            g.setColour (textFaint);
            g.drawEllipse (x + 0.6f, cy + 0.6f, 5.8f, 5.8f, 1.2f);
        }
        else
        {
            if (midiActive)
            {
                g.setColour (green.withAlpha ((juce::uint8) 0x40));
                g.fillEllipse (x - 3.0f, cy - 3.0f, 13.0f, 13.0f);
                g.setColour (green);
            }
            else
            {
                g.setColour (green.withAlpha ((juce::uint8) 0x66));
            }
            g.fillEllipse (x, cy, 7.0f, 7.0f);
        }

        g.setColour (textSecondary);
        g.setFont (labelFont());
        g.drawText ("MIDI in", midiArea.withTrimmedLeft (juce::jmin (15, midiArea.getWidth())),
                    juce::Justification::centredLeft, false);
    }

    if (shownMessage.isNotEmpty() && ! messageArea.isEmpty())
    {
        g.setColour (textMuted);
        g.setFont (messageFont());
        g.drawText (shownMessage, messageArea, juce::Justification::centredLeft, false);
    }

    if (itemVisible[StatusBarItem::key] && ! keyArea.isEmpty())
    {
        const auto labelW = widthOf (labelFont(), "Key");
        g.setColour (textSecondary);
        g.setFont (labelFont());
        g.drawText ("Key", keyArea.withWidth (labelW + 4), juce::Justification::centredLeft, false);

        g.setColour (text);
        g.setFont (valueFont());
        g.drawText (keyDisplayName (keyIndex), keyArea.withTrimmedLeft (juce::jmin (labelW + 6, keyArea.getWidth())),
                    juce::Justification::centredLeft, false);
    }
}

void StatusBar::lookAndFeelChanged()
{
    sustainButton.setDotColour (ThemePalette::accentMark);
    resized();
}

//==============================================================================
juce::PopupMenu StatusBar::createRecordFormatMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("RECORD AS");
    menu.addItem (1, "Audio (wav)", true, recordFormat == 0);
    // Named like the other two, by the suffix of the file the take is written in.
    const auto container = juce::String (VideoFileFormat::suffixFor (videoFormat)).substring (1);
    menu.addItem (2, "Video + audio (" + container + ")", videoAvailable, recordFormat == 1);
    menu.addItem (3, "MIDI performance (mid)", true, recordFormat == 2);
    menu.addSeparator();
    menu.addItem (0, "Video captures the visualization plus audio.", false, false);
    return menu;
}

void StatusBar::handleRecordFormatMenuResult (int result)
{
    if (result <= 0)
        return;

    setRecordFormat (result - 1);
    if (onRecordFormatChosen != nullptr)
        onRecordFormatChosen (result - 1);
}

void StatusBar::showRecordFormatMenu()
{
    juce::Component::SafePointer<StatusBar> safeThis (this);
    showMenuReturningFocus (createRecordFormatMenu(), juce::PopupMenu::Options().withTargetComponent (&recordControl), *this,
                                            [safeThis] (int result)
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->handleRecordFormatMenuResult (result);
                                            });
}

juce::PopupMenu StatusBar::createKeyMenu() const
{
    juce::PopupMenu major, minor;
    const auto& table = getKeyTable();
    for (int i = 0; i < (int) table.size(); ++i)
        (table[(size_t) i].minor ? minor : major).addItem (i + 1, table[(size_t) i].name, true, i == keyIndex);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Key");
    menu.addSubMenu ("Major", major);
    menu.addSubMenu ("Minor", minor);
    return menu;
}

void StatusBar::handleKeyMenuResult (int result)
{
    if (result <= 0)
        return;

    if (result - 1 != keyIndex)
    {
        keyIndex = result - 1;
        resized();
    }

    if (onKeyPicked != nullptr)
        onKeyPicked (result - 1);
}

void StatusBar::mouseUp (const juce::MouseEvent& e)
{
    if (! itemVisible[StatusBarItem::key] || ! keyArea.contains (e.getPosition()))
        return;

    juce::Component::SafePointer<StatusBar> safeThis (this);
    showMenuReturningFocus (createKeyMenu(), juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (keyArea)), *this,
                                   [safeThis] (int result)
                                   {
                                       if (safeThis != nullptr)
                                           safeThis->handleKeyMenuResult (result);
                                   });
}
