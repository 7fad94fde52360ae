#include "widgets/rhythm/MetronomeBar.h"

#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    constexpr float fieldCorner = 4.0f;
    constexpr juce::uint32 offBeatColour = 0xFF3DDC8A;
    constexpr juce::uint8 dotHaloAlpha = 0x47;
    constexpr int bpmEditLength = 7, signatureEditLength = 2;

    float clampFloat (float x, float lo, float hi)
    {
        return juce::jlimit (lo, hi, x);
    }
}

MetronomeBar::MetronomeBar (MetronomeSettings& s)
    : settings (s),
      tapClock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    startTimer (timerIntervalMs);
}

MetronomeBar::~MetronomeBar()
{
    stopTimer();
}

juce::TextEditor& MetronomeBar::getInlineEditor()
{
    if (editor == nullptr)
    {
        editor = std::make_unique<juce::TextEditor>();
        editor->setJustification (juce::Justification::centred);
        editor->onReturnKey = [this] { commitEdit(); };
        editor->onFocusLost = [this] { commitEdit(); };
        editor->onEscapeKey = [this] { cancelEdit(); };
        addChildComponent (*editor);
        applyEditorColours();
    }

    return *editor;
}

void MetronomeBar::releaseEditorLater()
{
    // Not at once: the editor's own key or focus callback is what ends the edit.
    juce::Component::SafePointer<MetronomeBar> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && ! safe->isEditing())
            safe->editor.reset();
    });
}

MetronomeBarLayout MetronomeBar::computeLayout (int height) const
{
    return MetronomeBarRules::computeLayout (height, fixedFontSize);
}

int MetronomeBar::getPreferredWidth (int height) const
{
    return computeLayout (height).getPreferredWidth();
}

void MetronomeBar::setTapClock (std::function<double()> clock)
{
    if (clock)
        tapClock = std::move (clock);
}

bool MetronomeBar::isRunning() const
{
    return settings.enabled.load() || settings.hostSynced.load();
}

MetronomeBarRules::Fonts MetronomeBar::currentFonts() const
{
    MetronomeBarLayout sizes;
    sizes.labelFontSize = labelFontSize;
    sizes.signatureFontSize = signatureFontSize;
    sizes.bpmFontSize = bpmFontSize;
    return MetronomeBarRules::fontsFor (sizes, fixedFontSize);
}

void MetronomeBar::setSignature (int numerator, int denominator)
{
    // Through the record's own setter, so both parts are clamped the way the audio thread expects.
    settings.setTimeSignature (numerator, denominator);
    repaint();
}

//==============================================================================
void MetronomeBar::resized()
{
    const auto layout = MetronomeBarRules::fitLayout (getWidth(), getHeight(), fixedFontSize);
    labelFontSize = layout.labelFontSize;
    signatureFontSize = layout.signatureFontSize;
    bpmFontSize = layout.bpmFontSize;

    const auto fonts = currentFonts();
    fields = MetronomeBarRules::arrangeFields (getWidth(), getHeight(), layout,
                                               MetronomeBarRules::textWidth (fonts.signature, " / "));

    if (editZone != MetronomeBarZone::none && editor != nullptr)
    {
        const bool onBpm = editZone == MetronomeBarZone::bpm;
        const auto& font = onBpm ? fonts.bpm : fonts.signature;
        editor->setBounds (onBpm ? fields.bpm : editZone == MetronomeBarZone::numerator ? fields.numerator : fields.denominator);
        editor->setFont (font);
        editor->applyFontToAllText (font);
    }
}

void MetronomeBar::lookAndFeelChanged()
{
    applyEditorColours();
    resized();
}

void MetronomeBar::applyEditorColours()
{
    if (editor == nullptr)
        return;

    editor->setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    editor->setColour (juce::TextEditor::outlineColourId, ThemePalette::accent);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    editor->setColour (juce::TextEditor::textColourId, ThemePalette::text);
    // Text already typed keeps the colour it was typed in.
    editor->applyColourToAllText (ThemePalette::text, false);
}

void MetronomeBar::paintField (juce::Graphics& g, juce::Rectangle<int> r, bool pressed) const
{
    if (r.isEmpty())
        return;

    const auto area = r.toFloat();
    g.setColour (ThemePalette::fieldBackground);
    g.fillRoundedRectangle (area, fieldCorner);

    if (pressed)
    {
        g.setColour (ThemePalette::selectedBackground);
        g.fillRoundedRectangle (area, fieldCorner);
    }

    const juce::Rectangle<float> edge (area.getX() + 0.5f, area.getY() + 0.5f,
                                       juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f));
    g.setColour (ThemePalette::controlOutline);
    g.drawRoundedRectangle (edge, fieldCorner, 1.0f);
}

void MetronomeBar::paint (juce::Graphics& g)
{
    const bool running = isRunning();
    const auto fonts = currentFonts();

    if (! fields.tap.isEmpty())
    {
        paintField (g, fields.tap, pressedZone == MetronomeBarZone::tap);
        g.setColour (ThemePalette::text);
        g.setFont (fonts.label);
        g.drawText ("Tap", fields.tap, juce::Justification::centred, false);
    }

    if (editZone != MetronomeBarZone::bpm && ! fields.bpm.isEmpty())
    {
        const bool host = settings.hostSynced.load();
        paintField (g, fields.bpm, false);
        g.setColour (host ? ThemePalette::textDim : ThemePalette::text);
        g.setFont (fonts.bpm);
        g.drawText (juce::String (settings.effectiveBpm.load(), 2), fields.bpm, juce::Justification::centred, false);

        if (host)
        {
            g.setColour (ThemePalette::accent);
            g.setFont (getNoteFont (clampFloat (0.32f * bpmFontSize, 7.0f, 11.0f), 600));
            g.drawText ("HOST", fields.bpm.reduced (4, 3), juce::Justification::topRight, false);
        }
    }

    if (! fields.signature.isEmpty())
    {
        const bool pressed = pressedZone == MetronomeBarZone::numerator || pressedZone == MetronomeBarZone::denominator;
        paintField (g, fields.signature, pressed);
        g.setFont (fonts.signature);

        if (editZone != MetronomeBarZone::numerator)
        {
            g.setColour (ThemePalette::text);
            g.drawText (juce::String (settings.numerator.load()), fields.numerator.withTrimmedRight (2),
                        juce::Justification::centredRight, false);
        }

        g.setColour (ThemePalette::textSecondary);
        const auto slashLeft = fields.numerator.getRight();
        g.drawText ("/", juce::Rectangle<int> (slashLeft, fields.signature.getY(),
                                               juce::jmax (0, fields.denominator.getX() - slashLeft), fields.signature.getHeight()),
                    juce::Justification::centred, false);

        if (editZone != MetronomeBarZone::denominator)
        {
            g.setColour (ThemePalette::text);
            g.drawText (juce::String (settings.denominator.load()), fields.denominator.withTrimmedLeft (2),
                        juce::Justification::centredLeft, false);
        }
    }

    if (! fields.startStop.isEmpty())
        paintStartStop (g, running);
}

void MetronomeBar::paintStartStop (juce::Graphics& g, bool running)
{
    const auto& r = fields.startStop;
    paintField (g, r, pressedZone == MetronomeBarZone::startStop || running);

    // The two dots span 2.5 of their diameters; a narrowed field makes them smaller.
    const auto u = juce::jmin (clampFloat (0.5f * (float) r.getHeight(), 6.0f, 18.0f),
                               juce::jmax (0.0f, (float) r.getWidth() - 2.0f) / 2.5f);
    const auto x0 = (float) (r.getX() + r.getWidth() / 2) - 1.25f * u;
    const auto y = (float) (r.getY() + r.getHeight() / 2) - u / 2.0f;
    const auto beat = settings.beatInBar.load();
    const auto litIndex = running ? ((beat % 2) + 2) % 2 : -1;

    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<float> dot (x0 + (float) i * 1.5f * u, y, u, u);

        if (i != litIndex)
        {
            g.setColour (ThemePalette::textFaint);
            g.drawEllipse (dot.reduced (0.5f), 1.2f);
            continue;
        }

        const auto colour = beat == 0 ? ThemePalette::beatAccent : juce::Colour (offBeatColour);

        if (isGlowEnabled())
        {
            juce::Path shape;
            shape.addEllipse (dot);
            beatDotGlow.configure (colour, u);
            beatDotGlow.render (g, shape);
        }
        else
        {
            g.setColour (colour.withAlpha (dotHaloAlpha));
            g.fillEllipse (dot.expanded (0.24f * u));
        }

        g.setColour (colour);
        g.fillEllipse (dot);
    }
}

//==============================================================================
void MetronomeBar::mouseDown (const juce::MouseEvent& e)
{
    // A right-click is no tap and no start or stop; it belongs to whoever shows a menu.
    pressedZone = e.mods.isPopupMenu() ? MetronomeBarZone::none : getHitZone (e.getPosition());
    dragging = false;
    pressY = e.getPosition().y;
    pressPosition = e.position;
    pressTempo = settings.bpm.load();
    pressNumerator = settings.numerator.load();
    pressDenominator = settings.denominator.load();
    repaint();
}

void MetronomeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedZone == MetronomeBarZone::none)
        return;

    if (settings.hostSynced.load() && pressedZone == MetronomeBarZone::bpm)
        return;

    if (! dragging)
    {
        if (juce::roundToInt (e.position.getDistanceFrom (pressPosition)) <= dragThresholdPixels)
            return;
        dragging = true;
    }

    const auto dy = pressY - e.getPosition().y;

    switch (pressedZone)
    {
        case MetronomeBarZone::bpm:
            settings.setBpm (MetronomeBarRules::draggedBpm (pressTempo, dy, e.mods.isShiftDown()));
            repaint();
            break;
        case MetronomeBarZone::numerator:
            setSignature (MetronomeBarRules::draggedNumerator (pressNumerator, dy), settings.denominator.load());
            break;
        case MetronomeBarZone::denominator:
            setSignature (pressNumerator, MetronomeBarRules::draggedDenominator (pressDenominator, dy));
            break;
        case MetronomeBarZone::none:
        case MetronomeBarZone::tap:
        case MetronomeBarZone::startStop:
            break;
    }
}

void MetronomeBar::mouseUp (const juce::MouseEvent&)
{
    const auto zone = pressedZone;
    const bool wasDrag = dragging;
    pressedZone = MetronomeBarZone::none;
    dragging = false;
    repaint();

    if (wasDrag)
        return;

    if (zone == MetronomeBarZone::tap)
        settings.tapTempoAt (tapClock());
    else if (zone == MetronomeBarZone::startStop)
        settings.setEnabled (! settings.enabled.load());
}

void MetronomeBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    const auto zone = getHitZone (e.getPosition());

    if (zone == MetronomeBarZone::numerator || zone == MetronomeBarZone::denominator
        || (zone == MetronomeBarZone::bpm && ! settings.hostSynced.load()))
        beginEdit (zone);
}

void MetronomeBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return;

    const int d = wheel.deltaY > 0.0f ? 1 : -1;

    switch (getHitZone (e.getPosition()))
    {
        case MetronomeBarZone::numerator:   stepNumerator (d); break;
        case MetronomeBarZone::denominator: stepDenominator (d); break;
        case MetronomeBarZone::bpm:
            if (! settings.hostSynced.load())
                nudgeBpm (e.mods.isShiftDown() ? 0.1 * d : (double) d);
            break;
        case MetronomeBarZone::none:
        case MetronomeBarZone::tap:
        case MetronomeBarZone::startStop:
            break;
    }
}

void MetronomeBar::nudgeBpm (double delta)
{
    settings.setBpm (settings.bpm.load() + delta);
    repaint();
}

void MetronomeBar::stepNumerator (int delta)
{
    setSignature (juce::jlimit (1, MetronomeLimits::maxNumerator, settings.numerator.load() + delta),
                  settings.denominator.load());
}

void MetronomeBar::stepDenominator (int delta)
{
    const auto& choices = MetronomeBarRules::denominatorChoices;
    const auto index = juce::jlimit (0, (int) choices.size() - 1,
                                     MetronomeBarRules::nearestDenominatorIndex (settings.denominator.load()) + delta);
    setSignature (settings.numerator.load(), choices[(size_t) index]);
}

//==============================================================================
void MetronomeBar::beginEdit (MetronomeBarZone zone)
{
    if (zone != MetronomeBarZone::bpm && zone != MetronomeBarZone::numerator && zone != MetronomeBarZone::denominator)
        return;

    editZone = zone;
    auto& field = getInlineEditor();

    if (zone == MetronomeBarZone::bpm)
    {
        field.setInputRestrictions (bpmEditLength, "0123456789.");
        field.setText (juce::String (settings.bpm.load(), 2), false);
    }
    else
    {
        field.setInputRestrictions (signatureEditLength, "0123456789");
        const auto value = zone == MetronomeBarZone::numerator ? settings.numerator.load() : settings.denominator.load();
        field.setText (juce::String (value), false);
    }

    resized();
    field.setVisible (true);
    field.grabKeyboardFocus();
    field.selectAll();
    repaint();
}

void MetronomeBar::commitEdit()
{
    if (! isEditing())
        return;

    const auto text = editor->getText();

    switch (editZone)
    {
        case MetronomeBarZone::bpm:
            if (const auto v = MetronomeBarRules::typedBpm (text))
                settings.setBpm (*v);
            break;
        case MetronomeBarZone::numerator:
            if (const auto v = MetronomeBarRules::typedNumerator (text))
                settings.setTimeSignature (*v, settings.denominator.load());
            break;
        case MetronomeBarZone::denominator:
            if (const auto v = MetronomeBarRules::typedDenominator (text))
                settings.setTimeSignature (settings.numerator.load(), *v);
            break;
        case MetronomeBarZone::none:
        case MetronomeBarZone::tap:
        case MetronomeBarZone::startStop:
            break;
    }

    // The zone is cleared before hiding: hiding moves the focus away, which commits again.
    editZone = MetronomeBarZone::none;
    editor->setVisible (false);
    releaseEditorLater();
    resized();
    repaint();
}

void MetronomeBar::cancelEdit()
{
    editZone = MetronomeBarZone::none;
    if (editor != nullptr)
    {
        editor->setVisible (false);
        releaseEditorLater();
    }
    repaint();
}

//==============================================================================
MetronomeBar::ShownState MetronomeBar::readState() const
{
    ShownState s;
    s.beatCounter = settings.beatCounter.load();
    s.effectiveBpm = settings.effectiveBpm.load();
    s.numerator = settings.numerator.load();
    s.denominator = settings.denominator.load();
    s.running = isRunning();
    s.beatInBar = settings.beatInBar.load();
    return s;
}

bool MetronomeBar::checkForChanges()
{
    // The tempo is compared unrounded: the bar shows two decimals, so 120.4 after 120.0 must repaint.
    const auto now = readState();
    const bool changed = ! (now == shown);

    if (changed)
    {
        shown = now;
        checksSinceChange = 0;
        if (! isEditing())
            repaint();
    }
    else
    {
        checksSinceChange = juce::jmin (checksSinceChange + 1, livelyChecks);
    }

    const auto interval = now.running || checksSinceChange < livelyChecks ? timerIntervalMs : idleIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);

    return changed;
}

void MetronomeBar::timerCallback()
{
    checkForChanges();
}
