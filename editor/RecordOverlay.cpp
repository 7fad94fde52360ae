#include "editor/RecordOverlay.h"

#include "ui/FontRegistry.h"
#include "ui/LabelContrast.h"
#include "ui/ThemePalette.h"

namespace
{
    // A temporary window that ignores clicks and key presses, without title bar or taskbar entry.
    constexpr int desktopWindowStyle = juce::ComponentPeer::windowIsTemporary
                                       | juce::ComponentPeer::windowIgnoresMouseClicks
                                       | juce::ComponentPeer::windowIgnoresKeyPresses;
}

//==============================================================================
RecBadge::RecBadge()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setVisible (false);
}

void RecBadge::show (bool isRecording)
{
    recording = isRecording;
    countdown = totalTicks;
    setVisible (true);
    repaint();
    startTimer (tickMs);
}

void RecBadge::timerCallback()
{
    --countdown;
    if (countdown <= 0)
    {
        countdown = 0;
        stopTimer();
        setVisible (false);
        return;
    }

    if (countdown <= fadeTicks)
        repaint();
}

float RecBadge::fadeFor (int ticksLeft) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (float) ticksLeft / (float) fadeTicks);
}

juce::uint8 RecBadge::alphaFor (float fade, float factor) noexcept
{
    const auto a = fade * factor;
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}

juce::Font RecBadge::getFont() const
{
    if (getNoteFontName().isNotEmpty())
        return getFontByName (getNoteFontName(), 11.0f, 600);
    if (getInterfaceFontName().isNotEmpty())
        return getFontByName (getInterfaceFontName(), 11.0f, 600);
    return fontFromTypeface (FontRegistry::getInstance().getMonoTypeface (600), 11.0f);
}

juce::Colour RecBadge::getDotColour() const
{
    if (! recording)
        return ThemePalette::textDim;

    // Drawn over the bare canvas: a white accent on the light theme's white would leave "REC"
    // without its dot. Judged as it shows at full strength.
    const auto shown = LabelContrast::shadeOn ({ ThemePalette::appBackground }, ThemePalette::accent.withAlpha (alphaFor (1.0f, 0.85f)),
                                               LabelContrast::minimumGraphicRatio);
    return shown.withAlpha ((juce::uint8) 0xFF);
}

void RecBadge::paint (juce::Graphics& g)
{
    const auto fade = fadeFor (countdown);
    const auto h = (float) getHeight();

    g.setColour (getDotColour().withAlpha (alphaFor (fade, 0.85f)));
    g.fillEllipse (0.0f, h / 2.0f - 4.5f, 9.0f, 9.0f);

    g.setColour (ThemePalette::text.withAlpha (alphaFor (fade, 0.8f)));
    g.setFont (getFont());
    g.drawText (recording ? "REC" : "STOPPED", juce::Rectangle<int> (15, 0, juce::jmax (0, getWidth() - 15), getHeight()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
RecordOverlay::RecordOverlay (bool desktopWindow)
    : asDesktopWindow (desktopWindow)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setOpaque (false);
    addChildComponent (toast);
    addChildComponent (badge);
    setVisible (false);

    if (asDesktopWindow)
    {
        setAlwaysOnTop (true);
        addToDesktop (desktopWindowStyle);
    }
}

RecordOverlay::~RecordOverlay()
{
    stopTimer();
    if (asDesktopWindow && isOnDesktop())
        removeFromDesktop();
}

void RecordOverlay::setTarget (juce::Component* newTarget, juce::Rectangle<int> area, int newTopInset)
{
    target = newTarget;
    targetArea = area;
    if (newTopInset != topInset)
    {
        topInset = newTopInset;
        resized();
    }
    updatePosition();
}

void RecordOverlay::showToast (const juce::String& text, Toast::Kind kind)
{
    showOverlay();
    toast.show (text, kind);
}

void RecordOverlay::showRecordingBadge (bool recording)
{
    showOverlay();
    badge.show (recording);
}

void RecordOverlay::showOverlay()
{
    updatePosition();
    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
    }
    if (! isTimerRunning())
        startTimer (tickMs);
}

void RecordOverlay::updatePosition()
{
    if (! asDesktopWindow)
    {
        setBounds (targetArea);
        return;
    }

    if (target == nullptr || targetArea.isEmpty())
        return;

    const auto screen = target->localAreaToGlobal (targetArea);
    if (screen != getBounds())
        setBounds (screen);
}

int RecordOverlay::toastWidthFor (int overlayWidth, int textWidth) noexcept
{
    return juce::jmin (juce::jmax (overlayWidth - 24, 120), textWidth + 58);
}

void RecordOverlay::resized()
{
    const auto w = toastWidthFor (getWidth(), toast.getPreferredWidth() - 58);
    toast.setBounds (getWidth() - w - 12, topInset + 12, w, Toast::height);
    badge.setBounds (16, 12, 96, 18);
}

void RecordOverlay::timerCallback()
{
    const auto childShowing = toast.isVisible() || badge.isVisible();

    if (asDesktopWindow)
    {
        if (target != nullptr && target->isShowing())
        {
            updatePosition();
            if (childShowing)
                return;
        }
    }
    else if (childShowing)
    {
        return;
    }

    setVisible (false);
    stopTimer();
}
