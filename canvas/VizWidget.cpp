/*
 * Gives canvas widgets their common behaviour: setters that ignore an unchanged value and
 * otherwise repaint, and the path from a widget's own MIDI input to its music state. Choosing a
 * device resets a remembered change count. Each poll compares that count with the input's and,
 * when they differ, turns the held notes into a state and passes it to the virtual setMusicState.
 */
#include "canvas/VizWidget.h"

#include "theory/ChordRecognition.h"
#include "ui/FontRegistry.h"
#include "ui/LookDefaults.h"

#include <cmath>
#include <limits>

namespace
{
// Equal within the smallest normal float absolutely, or within float epsilon relatively.
bool approxEqual (float a, float b) noexcept
{
    const float diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

VizWidget::VizWidget()
    : VizWidget (WidgetMidiInputDevices::getDefault())
{
}

VizWidget::VizWidget (WidgetMidiInputDevices& midiDevices)
    : midiInput (midiDevices)
{
}

VizWidget::~VizWidget() = default;

void VizWidget::setMidiDevice (const juce::String& deviceId, const juce::String& deviceName)
{
    if (deviceId == midiDeviceId && deviceName == midiDeviceName)
        return;

    midiDeviceId = deviceId;
    midiDeviceName = deviceName;
    midiInput.setDevice (deviceId, deviceName);

    // One behind the input's count, so the next poll builds a state even if no MIDI arrives.
    lastMidiChangeCount = midiInput.getChangeCount() - 1u;
    repaint();
}

std::unique_ptr<juce::Component> VizWidget::createSettingsEditor (std::function<void()>)
{
    return nullptr;
}

void VizWidget::setFontName (const juce::String& name)
{
    if (name == fontName)
        return;

    fontName = name;
    fontChanged();
    repaint();
}

void VizWidget::setGlow (bool enabled, float amount)
{
    // A NaN would slip through the clamp below, since comparisons with it are false, so a
    // non-finite amount leaves the current one in place.
    if (! std::isfinite (amount))
        amount = glowAmount;

    if (enabled == glow && approxEqual (amount, glowAmount))
        return;

    glow = enabled;
    glowAmount = juce::jlimit (0.0f, LookDefaults::maxGlowAmount, amount);
    repaint();
}

void VizWidget::pollOwnMidiInput()
{
    if (midiDeviceId.isEmpty())
        return;

    const auto count = midiInput.getChangeCount();

    if (count == lastMidiChangeCount)
        return;

    // The count is taken before the velocities are read, so a change counted in between still
    // differs at the next poll.
    lastMidiChangeCount = count;
    setMusicState (makeStateFromVelocities (midiInput));
}

MusicState VizWidget::makeStateFromVelocities (const WidgetMidiInput& input)
{
    std::vector<int> notes;
    notes.reserve (16);

    // Notes are gathered from low to high, for instance 60, 64, 67. An empty list is passed on
    // too, so releasing the last note also produces a new state.
    for (int n = 0; n < WidgetMidiInput::numNotes; ++n)
        if (input.getVelocity (n) != 0)
            notes.push_back (n);

    return makeMusicState (notes);
}

bool VizWidget::hitTest (int x, int y)
{
    // JUCE passes only a position here, so the buttons come from the current modifiers.
    if (juce::ModifierKeys::currentModifiers.isPopupMenu())
        return false;

    return juce::Component::hitTest (x, y);
}

juce::Font VizWidget::getWidgetFont (float size, int weight) const
{
    if (fontName.isNotEmpty())
        return getFontByName (fontName, size, weight);

    return getInterfaceFont (size, weight);
}
