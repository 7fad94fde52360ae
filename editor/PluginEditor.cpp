#include "editor/PluginEditor.h"

#include "editor/FloatingControls.h"
#include "editor/StandaloneHooks.h"
#include "editor/UpdateNoticeAlert.h"
#include "engine/EngineConfig.h"
#include "engine/PluginProcessor.h"
#include "ui/FontRegistry.h"
#include "layouts/LayoutFiles.h"
#include "ui/ThemePalette.h"

namespace
{
    constexpr int frameIntervalMs = 16;
    constexpr juce::uint32 layoutSaveDelayMs = 500;

    // The aspect constrainer keeps these amounts of a dragged window on screen.
    constexpr int onScreenTop = 28, onScreenSides = 60;
}

//==============================================================================
AudioPluginAudioProcessorEditor::LookInitialiser::LookInitialiser (AudioPluginAudioProcessor& p, float uiScale)
{
    applyTheme (p.themeMode, p.accentColour);
    ThemePalette::globalGlowEnabled = p.glowEnabled;
    ThemePalette::globalGlowAmount = p.glowAmount;
    ThemePalette::uiScale = uiScale;

    if (p.globalFont.isNotEmpty())
        setInterfaceFontName (p.globalFont);
}

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      lookInitialiser (p, uiScale),
      processor (p)
{
    setLookAndFeel (&lookAndFeel);
    // The panel is shown in a window of its own; its controls, menus and tooltips still wear
    // this editor's look.
    optionsPanel.setLookAndFeel (&lookAndFeel);

    canvas = std::make_unique<WidgetCanvas> ([this] (const juce::String& typeId) { return buildWidgetByType (typeId); });
    addAndMakeVisible (*canvas);

    // Installed before any layout is read, so that the first layout's size and look reach the editor.
    canvas->onLayoutWindowSize = [this] (int w, int h) { applyLayoutWindowSize (w, h); };
    canvas->writeExtraAttributes = [this] (juce::XmlElement& root, bool forFile) { writeLayoutExtras (root, forFile); };
    canvas->readExtraAttributes = [this] (juce::XmlElement& root) { readLayoutExtras (root); };
    canvas->onPopOutPaint = [this] { ownTheme.applyIfDifferent(); };

    pluginMode = processor.soundSource.load() == SoundSource::hostedPlugin ? 1 : 0;
    sourceMode = 2;

    // First layout: layout.xml, else the default preset, else the built-in one. In the plug-in
    // the look and sound that the host restored with this instance stay.
    keepRestoredLook = ! isStandalone() && processor.stateRestored;
    seenStateRestores = processor.stateRestoreCount.load();
    removeStaleLayoutTemporaryFiles();
    seedFactoryPresets();
    if (! canvas->loadLayoutFile())
    {
        const auto defaultName = readDefaultPresetName();
        if (defaultName.isEmpty() || ! presetExists (defaultName) || ! canvas->loadPreset (defaultName))
            canvas->loadDefaultLayout();
    }

    keepRestoredLook = false;

    const auto activeName = normalisePresetName (readActivePresetName());
    if (activeName.isNotEmpty() && presetExists (activeName))
        currentLayoutName = activeName;

    // Stored only: the widgets already built keep their own maps.
    canvas->colorMapIndex = processor.vizColorMap;

    canvas->onKeyPicked = [this] (int key) { setGlobalKeyIndex (key); };
    setGlobalKeyIndex (processor.globalKeyIndex >= 0 ? processor.globalKeyIndex
                                                     : juce::jmax (0, canvas->getFirstOwnKeyIndex()));

    canvas->onEditModeChanged = [this] (bool editing) { handleEditModeChanged (editing); };
    canvas->onLayoutEdited = [this] { handleLayoutEdited(); };
    canvas->onWidgetSelected = [this] (VizWidget* w, const juce::String& type, const juce::String& font)
    {
        handleWidgetSelected (w, type, font);
    };
    canvas->onWidgetOptionsRequested = [this] (VizWidget* w, const juce::String& type, const juce::String& font)
    {
        toggleWidgetOptions (w, type, font);
    };
    canvas->onSelectionCleared = [this] { closeWidgetOptions(); };

    buildHeader();
    buildEditingPanels();
    setUpRecording();

    setWantsKeyboardFocus (true);

    // The only opaque component in the editor's tree, and it must stay so: JUCE skips a paint()
    // only where opaque children cover it, so this paint() then runs first in every pass that
    // touches the editor, and that is where it puts its own theme in force.
    setOpaque (true);

    addChildComponent (promptDialog);

    // The leave-focus button floats over the standalone's window; the plug-in keeps its focus button.
    if (isStandalone())
    {
        floatingControls = std::make_unique<FloatingControls>();
        floatingControls->onLeaveFocusMode = [this] { leaveFocusMode(); };
    }

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, EngineConfig::maxSynthVolume, 0.01);
    volumeSlider.setValue (processor.synth.masterGain.load(), juce::dontSendNotification);
    volumeSlider.onValueChange = [this] { setSynthVolume ((float) volumeSlider.getValue()); };
    addAndMakeVisible (volumeSlider);

    instrumentButton.setStyle (buttonStyleField);
    instrumentButton.setCompact();
    instrumentButton.setShowsDropdownArrow();
    addChildComponent (instrumentButton);
    installSourceHandlers();

    setResizable (true, false);
    setSize (windowWidth, windowHeight);
    setResizeLimits (EditorLayout::minWidth, EditorLayout::minHeight,
                     EditorLayout::maxResizeLimit, EditorLayout::maxResizeLimit);

    installSettingsHandlers();

    addMouseListener (&inputWatch, true);
    optionsPanel.addMouseListener (&inputWatch, true);

    constructed = true;

    // Once per processor, however many editors follow. A check the user asks for ends in an alert.
    if (isStandalone() && ! processor.autoUpdater.isInitialised())
    {
        presentUpdateNotice = &showUpdateNoticeAlert;
        processor.autoUpdater.initialise();
    }

    startTimer (frameIntervalMs);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    stopTimer();

    // A change whose save was still waiting for its deadline is written now, with the look the
    // editor has while its callbacks are still installed.
    if (layoutSaveDeadline != 0 && canvas != nullptr)
    {
        layoutSaveDeadline = 0;
        canvas->saveLayout();
    }

    removeMouseListener (&inputWatch);
    optionsPanel.removeMouseListener (&inputWatch);

    // The window goes first, then nothing the panel fires may reach this editor.
    closeOptionsWindow();
    clearSettingsHandlers();

    // Nothing the processor calls later may reach this editor.
    processor.autoUpdater.onUpdateFound = nullptr;
    processor.autoUpdater.onNoUpdate = nullptr;
    processor.autoUpdater.onError = nullptr;
    processor.sampledInstrument.onLoaded = nullptr;
    processor.externalInstrument.onScanFinished = nullptr;
    processor.externalInstrument.onPluginLoaded = nullptr;
    processor.externalInstrument.onPluginWillUnload = nullptr;
    processor.externalInstrument.onPluginLoadFailed = nullptr;
    processor.externalInstrument.onScanProgress = nullptr;
    processor.externalInstrument.onPluginListChanged = nullptr;
    closeHostedPluginWindow();

    floatingControls.reset();
    statusBar.onRecordClicked = nullptr;
    statusBar.onRecordFormatChosen = nullptr;
    statusBar.grabClip = nullptr;
    statusBar.onClipSaved = nullptr;
    statusBar.onSustainToggled = nullptr;
    statusBar.onKeyPicked = nullptr;

    if (aspectConstrainerInstalled)
        if (auto* window = findEnclosingWindow())
            window->setConstrainer (previousConstrainer);

    clearEditingPanelCallbacks();

    // Popped-out widgets live in their own windows; they come home before the canvas goes.
    if (canvas != nullptr)
    {
        canvas->bringAllBack();
        canvas->onLayoutWindowSize = nullptr;
        canvas->onPopOutPaint = nullptr;
        canvas->writeExtraAttributes = nullptr;
        canvas->readExtraAttributes = nullptr;
        canvas->onKeyPicked = nullptr;
        canvas->onEditModeChanged = nullptr;
        canvas->onLayoutEdited = nullptr;
        canvas->onWidgetSelected = nullptr;
        canvas->onWidgetOptionsRequested = nullptr;
        canvas->onSelectionCleared = nullptr;
    }

    optionsPanel.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

bool AudioPluginAudioProcessorEditor::isStandalone() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void AudioPluginAudioProcessorEditor::buildHeader()
{
    sourceSelector.setCompactStyle (true);
    sourceSelector.setJoinedSegments();
    sourceSelector.setAccentSelection();
    for (auto* item : { "MIDI", "AUD", "PLUG" })
        sourceSelector.addItem (item);
    sourceSelector.setSelectedIndex (sourceMode, false);
    addAndMakeVisible (sourceSelector);

    pluginModeSelector.setCompactStyle (true);
    pluginModeSelector.setJoinedSegments();
    for (auto* item : { "INT", "EXT" })
        pluginModeSelector.addItem (item);
    pluginModeSelector.setSelectedIndex (pluginMode, false);
    addAndMakeVisible (pluginModeSelector);

    pluginButton.setStyle (buttonStyleField);
    pluginButton.setCompact();
    pluginButton.setShowsDropdownArrow();
    addAndMakeVisible (pluginButton);

    openPluginButton.setStyle (buttonStyleField);
    openPluginButton.setCompact();
    addChildComponent (openPluginButton);

    scanButton.setStyle (buttonStyleField);
    scanButton.setCompact();
    scanButton.setIcon (iconCircularArrow);
    scanButton.setTooltip ("Rescan plugin folders");
    addChildComponent (scanButton);

    for (auto* b : { &midiInButton, &audioButton })
    {
        b->setStyle (buttonStyleField);
        b->setCompact();
        b->setShowsDropdownArrow();
        b->setDotColour (EditorLayout::sourceDotColour);
        addAndMakeVisible (*b);
    }

    moreButton.setStyle (buttonStyleField);
    moreButton.setIcon (iconMore);
    moreButton.setIconOnly (true);
    moreButton.setTooltip ("More");
    addChildComponent (moreButton);

    layoutButton.setStyle (buttonStyleField);
    layoutButton.setCompact();
    layoutButton.setShowsDropdownArrow();
    layoutButton.onClick = [this] { showLayoutsMenu(); };
    addAndMakeVisible (layoutButton);
    refreshLayoutButtons();

    saveButton.setStyle (buttonStylePrimary);
    saveButton.setTooltip ("Save layout  (Ctrl-S)");
    saveButton.onClick = [this] { saveLayoutChanges(); };
    addChildComponent (saveButton);

    editButton.setStyle (buttonStyleField);
    editButton.setCompact();
    editButton.onClick = [this] { toggleEditMode(); };
    addAndMakeVisible (editButton);

    focusButton.setStyle (buttonStyleField);
    focusButton.setIcon (iconTarget);
    focusButton.onClick = [this] { toggleFocusMode(); };
    addAndMakeVisible (focusButton);

    fullScreenButton.setStyle (buttonStyleField);
    fullScreenButton.setIcon (iconFullScreen);
    if (isStandalone())
    {
        fullScreenButton.onClick = [this] { toggleFullScreen(); };
        addAndMakeVisible (fullScreenButton);
    }

    settingsButton.setStyle (buttonStyleField);
    settingsButton.setIcon (iconGear);
    settingsButton.onClick = [this] { openOptionsWindow(); };
    addAndMakeVisible (settingsButton);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::parentHierarchyChanged()
{
    if (! isStandalone() || windowHooked)
        return;

    auto* window = findEnclosingWindow();
    if (window == nullptr)
        return;

    windowHooked = true;

    auto& shared = getSharedLookAndFeel();
    if (&window->getLookAndFeel() != &shared)
        window->setLookAndFeel (&shared);

    juce::LookAndFeel::setDefaultLookAndFeel (&shared);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->sendLookAndFeelChange();

    if (hideStandaloneOptionsButton != nullptr)
    {
        juce::Component::SafePointer<juce::DocumentWindow> safeWindow (window);
        juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safeEditor (this);

        juce::MessageManager::callAsync ([safeWindow, safeEditor]
        {
            if (safeWindow != nullptr && safeEditor != nullptr)
                safeEditor->optionsButtonHidden = hideStandaloneOptionsButton (*safeWindow);

            if (safeEditor != nullptr)
                safeEditor->grabKeyboardFocus();
        });
    }

    setSize (windowWidth, windowHeight);

    // The wrapper sizes and places its window only after this. A shape lock installed now would
    // measure a title bar the window does not have yet and bend that first placement: a tall
    // layout then opened smaller than it is and partly below the screen. So the lock follows
    // once the window stands, and the window is kept on the screen then.
    juce::Component::SafePointer<AudioPluginAudioProcessorEditor> safeEditor (this);
    juce::MessageManager::callAsync ([safeEditor]
    {
        if (safeEditor != nullptr)
        {
            safeEditor->setAspectRatio (safeEditor->aspectRatio, false);
            safeEditor->keepWindowOnScreen();
        }
    });
}

//==============================================================================
void AudioPluginAudioProcessorEditor::scheduleLayoutSave()
{
    layoutSaveDeadline = juce::Time::getMillisecondCounter() + layoutSaveDelayMs;
}

void AudioPluginAudioProcessorEditor::markLayoutChanged()
{
    scheduleLayoutSave();
    setLayoutDirty (true);
}

void AudioPluginAudioProcessorEditor::handleWidgetSettingsChanged()
{
    if (canvas != nullptr)
        canvas->saveLayout();

    setLayoutDirty (true);
}

void AudioPluginAudioProcessorEditor::setLayoutDirty (bool dirty)
{
    if (dirty == layoutDirty)
        return;

    layoutDirty = dirty;
    refreshLayoutButtons();
    repaint();
}

void AudioPluginAudioProcessorEditor::refreshLayoutButtons()
{
    const auto text = (currentLayoutName.isNotEmpty() ? currentLayoutName : juce::String ("Layout")).toUpperCase();
    if (layoutButton.getButtonText() != text)
    {
        layoutButton.setButtonText (text);
        layoutButton.repaint();
    }

    saveButton.setVisible (layoutDirty && ! focusApplied);
    resized();
}

void AudioPluginAudioProcessorEditor::setGlobalKeyIndex (int keyIndex)
{
    processor.globalKeyIndex = keyIndex;
    statusBar.setKeyIndex (keyIndex);

    if (canvas != nullptr)
        canvas->setGlobalKeyIndex (keyIndex);
}

void AudioPluginAudioProcessorEditor::adoptThemeInForce()
{
    ThemePalette::uiScale = uiScale;
    ownTheme = ThemeState::capture();
}

void AudioPluginAudioProcessorEditor::refreshLookAndFeel()
{
    adoptThemeInForce();
    lookAndFeel.applyPalette();
    getSharedLookAndFeel().applyPalette();
    sendLookAndFeelChange();
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->sendLookAndFeelChange();

    // The options panel follows at once, whether or not its window is open.
    optionsPanel.sendLookAndFeelChange();
    if (optionsWindow != nullptr)
        optionsWindow->sendLookAndFeelChange();

    resized();
    repaint();
    if (canvas != nullptr)
        canvas->repaint();

    optionsPanel.resized();
    optionsPanel.repaint();
}

void AudioPluginAudioProcessorEditor::applyLayoutWindowSize (int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    lastEditorWidth = width;
    lastEditorHeight = height;

    if (! constructed)
        return;

    // In a plug-in the top-level component is the wrapper the host placed in its own window,
    // positioned relative to it: only the editor's size is ours to change.
    auto* window = isStandalone() ? findEnclosingWindow() : nullptr;
    if (window == nullptr)
    {
        setSize (width, height);
        return;
    }

    // The standalone's window keeps its centre where it was, and stays on screen.
    const auto centre = window->getScreenBounds().getCentre();
    window->setSize (juce::jmax (0, width + getWindowFrameWidth()), juce::jmax (0, height + getTitleBarHeight()));
    window->setTopLeftPosition (centre - juce::Point<int> (window->getWidth() / 2, window->getHeight() / 2));
    keepWindowOnScreen();
}

//==============================================================================
juce::DocumentWindow* AudioPluginAudioProcessorEditor::findEnclosingWindow() const
{
    return findParentComponentOfClass<juce::DocumentWindow>();
}

int AudioPluginAudioProcessorEditor::getTitleBarHeight() const
{
    if (auto* window = findEnclosingWindow())
        return juce::jmax (0, window->getHeight() - getHeight());

    return 0;
}

int AudioPluginAudioProcessorEditor::getWindowFrameWidth() const
{
    // The window's resizable border lies on both sides of the editor; a layout's width is the
    // editor's, so without it every layout picked would come out that much narrower.
    if (auto* window = findEnclosingWindow())
        return juce::jmax (0, window->getWidth() - getWidth());

    return 0;
}

juce::Rectangle<int> AudioPluginAudioProcessorEditor::getWindowSizeLimits() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return EditorLayout::getWindowSizeLimits (display != nullptr ? display->userArea : juce::Rectangle<int>());
}

void AudioPluginAudioProcessorEditor::keepWindowOnScreen()
{
    if (! isStandalone())
        return;

    auto* top = getTopLevelComponent();
    const auto bounds = top->getBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (bounds);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;

    const auto position = EditorLayout::keepOnScreen (bounds, display->userArea);
    if (position != bounds.getPosition())
        top->setTopLeftPosition (position);
}

void AudioPluginAudioProcessorEditor::applyWindowSize (int width, int height)
{
    // The edit bar reports the size it shows also when nothing was changed (Escape, a focus
    // loss); the window then stays exactly as it is.
    if (width == getWidth() && height == getHeight())
        return;

    const auto size = EditorLayout::clampWindowSize (width, height, getWindowSizeLimits());

    if (auto* window = isStandalone() ? findEnclosingWindow() : nullptr)
    {
        window->setBoundsConstrained (window->getBounds().withSize (size.x + getWindowFrameWidth(), size.y + getTitleBarHeight()));
        keepWindowOnScreen();
    }
    else
    {
        setSize (size.x, size.y);
    }
}

void AudioPluginAudioProcessorEditor::setAspectRatio (double ratio, bool resizeNow)
{
    aspectRatio = ratio;

    if (! isStandalone())
        return;

    auto* window = findEnclosingWindow();
    if (window == nullptr)
        return;

    if (ratio <= 0.0)
    {
        if (aspectConstrainerInstalled)
        {
            window->setConstrainer (previousConstrainer);
            aspectConstrainerInstalled = false;
        }
        return;
    }

    if (! aspectConstrainerInstalled)
    {
        previousConstrainer = window->getConstrainer();
        aspectConstrainerInstalled = true;
    }

    aspectConstrainer.titleBarHeight = getTitleBarHeight();
    aspectConstrainer.setSizeLimits (EditorLayout::minWidth, EditorLayout::minHeight,
                                     EditorLayout::maxResizeLimit, EditorLayout::maxResizeLimit);
    aspectConstrainer.setMinimumOnscreenAmounts (onScreenTop, onScreenSides, onScreenSides, onScreenSides);
    aspectConstrainer.setFixedAspectRatio (ratio);
    window->setConstrainer (&aspectConstrainer);

    if (resizeNow)
    {
        const auto b = window->getBounds();
        window->setBoundsConstrained (b.withHeight (juce::roundToInt (b.getWidth() / ratio) + aspectConstrainer.titleBarHeight));
        keepWindowOnScreen();
    }
}

void AudioPluginAudioProcessorEditor::ContentAspectConstrainer::checkBounds (
    juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
    bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const auto t = juce::jmax (0, titleBarHeight);
    auto content = bounds.withHeight (juce::jmax (1, bounds.getHeight() - t));
    const auto previousContent = previousBounds.withHeight (juce::jmax (1, previousBounds.getHeight() - t));

    juce::ComponentBoundsConstrainer::checkBounds (content, previousContent, limits,
                                                   isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);

    bounds = content.withHeight (content.getHeight() + t);
    if (isStretchingTop)
        bounds.setY (bounds.getY() - t);
}

HarmoluxLookAndFeel& AudioPluginAudioProcessorEditor::getSharedLookAndFeel()
{
    static HarmoluxLookAndFeel shared;
    return shared;
}
