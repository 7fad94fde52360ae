#pragma once

#include "editor/EditorLayout.h"
#include "editor/FramePacer.h"
#include "editor/RecordOverlay.h"
#include "editor/StatusBar.h"
#include "engine/recording/VideoFrameSizes.h"
#include "editor/HostedPluginWindow.h"
#include "ui/PromptDialog.h"
#include "ui/KeyFocus.h"
#include "ui/HarmoluxLookAndFeel.h"
#include "ui/LookDefaults.h"
#include "ui/PendingXEvents.h"
#include "ui/ThemePalette.h"
#include "layouts/LayoutFiles.h"
#include "layouts/LayoutPickChanges.h"
#include "ui/Buttons.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/EditBar.h"
#include "canvas/WidgetInspector.h"
#include "canvas/WidgetPalette.h"
#include "widgets/WidgetServices.h"
#include "options/OptionsPanel.h"
#include "editor/OptionsWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class AudioPluginAudioProcessor;
class FloatingControls;
struct InternalInstrumentInfo;
struct AudioTakeReport;

// The main window of both the standalone program and the plug-in: the header with the source and
// layout controls, the widget canvas, and the 16 ms frame timer that feeds every widget. It holds
// a reference to the processor, which outlives it; an editor may come and go many times.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Timer,
                                        public KeyFocusHome
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    // Keys after a menu closed (EditorKeyFocus.cpp): to the on-screen keyboard that plays
    // computer-keyboard notes, else to the editor; an open prompt or another window keeps them.
    void restoreKeyFocus() override;
    // Keys that come to the editor itself (a click on its background or on a control that takes
    // none, the window's grab at start-up) go on to the on-screen keyboard, so that
    // computer-keyboard notes play.
    void focusGained (FocusChangeType) override;
    juce::Component& getNoteKeysTarget();

    //==============================================================================
    // Widget factory and the callbacks it hands to widgets.
    std::unique_ptr<VizWidget> buildWidgetByType (const juce::String& typeId);
    bool getSustainForKeyboard() const;
    void setSustainFromKeyboard (bool on);
    int getNoteVelocityForPads (int note) const;

    //==============================================================================
    void markLayoutChanged();
    void handleWidgetSettingsChanged();
    void setGlobalKeyIndex (int keyIndex);
    // After a new theme for this editor is put in force: the editor takes it as its own (it
    // paints with it from then on) and rebuilds its look and feel from it.
    void refreshLookAndFeel();
    void applyLayoutWindowSize (int width, int height);
    void setLayoutDirty (bool dirty);
    void refreshLayoutButtons();
    // Every value the header shows, taken again from where it is held, after a layout read put
    // new values in force (undo and redo restore only the canvas); nothing is sent back.
    void refreshHeader();
    // After the host restored this instance's state while the editor is open: its look and the
    // header's values are taken from the processor again.
    void adoptRestoredState();

    //==============================================================================
    // The canvas's callbacks and the EDIT button (EditorCanvasWiring.cpp).
    void toggleEditMode();
    void handleEditModeChanged (bool editing);
    void handleLayoutEdited();
    void handleWidgetSelected (VizWidget* widget, const juce::String& typeId, const juce::String& fontName);
    void toggleWidgetOptions (VizWidget* widget, const juce::String& typeId, const juce::String& fontName);
    void closeWidgetOptions();
    void setPaletteVisible (bool show);

    //==============================================================================
    // The edit bar's, palette's and inspector's callbacks (EditorCanvasWiring.cpp).
    void showWidgetOptions (VizWidget* widget, const juce::String& typeId, const juce::String& fontName);
    void applyWidgetFont (const juce::String& fontName);
    void applyWidgetGlow (bool on, float amount);
    void applyWidgetMidiDevice (const juce::String& deviceId, const juce::String& deviceName);
    void duplicateSelectedWidgets();
    void removeSelectedWidgets();
    void tidyUpWidgets();
    void setSnapToGrid (bool on);
    void togglePalette();
    void alignSelectedWidgets (int mode);
    void distributeWidgets (int axis);
    void setSnapGridSize (int px);
    void applyAspectRatio (double ratio);
    void addWidgetFromPalette (const juce::String& typeId);
    void closePalette();

    //==============================================================================
    // The editor's attributes in layout documents (EditorLayoutExtras.cpp).
    void writeLayoutExtras (juce::XmlElement& root, bool forFile);
    void readLayoutExtras (juce::XmlElement& root);
    LayoutLook getCurrentLayoutLook() const;
    LayoutAudio getCurrentLayoutAudio() const;

    //==============================================================================
    // The layouts menu, the Save command and the naming prompts (EditorLayoutsMenu.cpp).
    juce::PopupMenu createLayoutsMenu (const juce::StringArray& presetNames) const;
    void showLayoutsMenu();
    // presetNames: the list the menu was built from.
    void handleLayoutsMenuResult (int id, const juce::StringArray& presetNames);
    void saveLayoutChanges();
    // thenDo runs once the layout is saved under the name (not when the prompt is cancelled).
    void promptSaveLayoutAs (const juce::String& initialName, std::function<void()> thenDo = nullptr);
    void saveLayoutAs (const juce::String& name, std::function<void()> thenDo = nullptr);
    void promptRenameLayout();
    void renameLayoutTo (const juce::String& oldName, const juce::String& newName);
    void setCurrentLayoutName (const juce::String& name);

    //==============================================================================
    // The source, instrument, plug-in, MIDI input, audio output and More menus, the header's
    // refreshes and the hosted plug-in's window (EditorSourceMenus.cpp). The builders return the
    // menu; each result handler gets the lists the menu was built from.
    juce::PopupMenu createPluginMenu (const juce::Array<juce::PluginDescription>& types) const;
    juce::PopupMenu createInstrumentMenu (const std::vector<InternalInstrumentInfo>& instruments) const;
    juce::PopupMenu createMidiInputMenu (const juce::Array<juce::MidiDeviceInfo>& devices, juce::AudioDeviceManager* manager) const;
    juce::PopupMenu createAudioDeviceMenu (juce::AudioDeviceManager* manager) const;
    juce::PopupMenu createMoreMenu (const juce::Array<juce::PluginDescription>& types,
                                    const juce::Array<juce::MidiDeviceInfo>& devices, juce::AudioDeviceManager* manager) const;
    void addScanMenuItems (juce::PopupMenu& menu, int fastId, int thoroughId) const;
    void showPluginMenu();
    void showInstrumentMenu();
    void showMidiInputMenu();
    void showAudioDeviceMenu();
    void showMoreMenu();
    void handlePluginMenuResult (int id, const juce::Array<juce::PluginDescription>& types);
    void handleInstrumentMenuResult (int id, const std::vector<InternalInstrumentInfo>& instruments);
    void handleMidiInputMenuResult (int id, const juce::Array<juce::MidiDeviceInfo>& devices, juce::AudioDeviceManager* manager);
    void handleAudioDeviceMenuResult (int id, juce::AudioDeviceManager* manager);
    void handleMoreMenuResult (int id, const juce::Array<juce::PluginDescription>& types,
                               const juce::Array<juce::MidiDeviceInfo>& devices, juce::AudioDeviceManager* manager);
    void setSourceMode (int mode);
    void setPluginMode (int mode);
    void startQuickScan();
    // A scan the user asked for (Scan button, menus): its end is told in a toast.
    void startUserScan (int mode);
    void handleScanFinished();
    void openHostedPluginWindow();
    void closeHostedPluginWindow();
    void refreshSourceButtons();
    // The MIDI-in button's text and dot and the status bar's MIDI dot, from the inputs enabled now.
    void refreshMidiInputState();
    // Green while a MIDI input is open (always in a host), else the faint colour of an empty slot.
    juce::Colour getMidiInDotColour() const;
    // In the standalone: enables the MIDI inputs seen for the first time, except those the user
    // turned off (the frame timer calls it every 60 frames).
    void enableNewMidiInputs();
    void refreshPluginList();
    void refreshInstrumentButton();
    // The internal instrument that really plays: the sampled one loaded or loading, else the
    // built-in synthesizer's id; the instrument button and menu both show it.
    juce::String getSoundingInstrumentId() const;
    void handlePluginLoaded();
    void handlePluginLoadFailed();
    void handleScanProgress (int done, int total);
    const juce::Array<juce::PluginDescription>& getPluginTypes() const noexcept { return pluginTypes; }
    HostedPluginWindow* getHostedPluginWindow() const noexcept { return hostedPluginWindow.get(); }
    IconTextButton& getPluginButton() noexcept { return pluginButton; }
    IconTextButton& getInstrumentButton() noexcept { return instrumentButton; }
    IconTextButton& getMidiInButton() noexcept { return midiInButton; }
    IconTextButton& getAudioButton() noexcept { return audioButton; }
    IconTextButton& getScanButton() noexcept { return scanButton; }
    IconTextButton& getOpenPluginButton() noexcept { return openPluginButton; }

    juce::DocumentWindow* findEnclosingWindow() const;
    int getTitleBarHeight() const;
    // What the enclosing window's frame adds to the editor's width (0 without a window).
    int getWindowFrameWidth() const;
    juce::Rectangle<int> getWindowSizeLimits() const;
    void keepWindowOnScreen();
    void applyWindowSize (int width, int height);
    void setAspectRatio (double ratio, bool resizeNow);

    int getWordmarkWidth() const;
    // Hides the header controls or brings them back (focus mode, through updateWindowModes).
    void setChromeVisible (bool show);
    void renderBackdropImage (float scale);
    void clearStandaloneDeviceInputs();

    //==============================================================================
    // The pace of the frame timer (EditorFrameTimer.cpp): full while anything moves, slow while
    // nothing does, and back to full on the next note, sound or input.
    FrameActivity readFrameActivity() const;
    // Input on the editor, or a change the user made: frames at full pace again.
    void wakeForInput();
    FramePacer& getFramePacer() noexcept { return framePacer; }

    static HarmoluxLookAndFeel& getSharedLookAndFeel();

    //==============================================================================
    // The options window and the settings handlers behind its panel (EditorOptions.cpp,
    // EditorSettingsHandlers.cpp).
    void openOptionsWindow();
    void closeOptionsWindow();
    // Every current value into a panel, through its setters, in the order its pages rely on.
    void pushOptionsValues (OptionsPanel& panel);
    void checkForUpdatesNow();
    void handleUpdateFound();
    void handleUpdateCheckDone();
    void applyGlobalGlow();
    void handleStatusBarSustainToggled (bool on);
    void setSynthVolume (float volume);
    // Layout later: the frame timer writes layout.xml once 500 ms have passed.
    void scheduleLayoutSave();
    OptionsPanel& getOptionsPanel() noexcept { return optionsPanel; }
    OptionsWindow* getOptionsWindow() const noexcept { return optionsWindow.get(); }
    juce::uint32 getLayoutSaveDeadline() const noexcept { return layoutSaveDeadline; }
    bool isUpdateAvailable() const noexcept { return updateAvailable; }
    // Recording commands and what the frame timer mirrors of them (EditorRecording.cpp).
    void toggleRecording();
    void handleRecordFormatChosen (int format);
    void toggleAudioRecording();
    void toggleVideoRecording();
    // What a video take cuts off the recorded top-level window so that only the editor remains.
    VideoCrop getVideoCrop() const;
    juce::File grabClip();
    void handleClipSaved (const juce::File& file, bool reveal);
    // kind: a SavedFileKind.
    void notifySavedFile (const juce::File& file, int kind);
    // A stopped WAV take: announced as saved, or its failure shown.
    void announceAudioTake (const AudioTakeReport& report);
    // Stops a take whose file failed and announces takes a new device rate ended (frame timer).
    void checkRunningAudioTake();
    void chooseRecordingsFolder();
    void chooseVideoFolder();
    // An empty result is a cancelled chooser.
    void handleRecordingsFolderChosen (const juce::File& result);
    void handleVideoFolderChosen (const juce::File& result);
    void revealRecordingsFolder();
    void revealVideoFolder();
    bool isVideoAvailable() const;
    bool isAnyRecordingRunning() const;
    void mirrorRecordingState();
    StatusBar& getStatusBar() noexcept { return statusBar; }
    RecordOverlay& getRecordOverlay() noexcept { return recordOverlay; }

    // The aspect ratio holds between the window's width and the height of its content.
    class ContentAspectConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        int titleBarHeight = 0;
    };

    //==============================================================================
    // Focus mode, full screen and the floating leave button (EditorWindowModes.cpp); the
    // keyboard shortcuts are in EditorShortcuts.cpp.
    // Brings the chrome in line with focus mode and the full-screen state; every frame tick.
    void updateWindowModes();
    void setFocusMode (bool on);
    void toggleFocusMode();
    void leaveFocusMode();
    void toggleFullScreen();
    bool isFocusMode() const noexcept { return focusMode; }
    bool isFocusApplied() const noexcept { return focusApplied; }
    bool isFullScreenShown() const noexcept { return fullScreenShown; }
    FloatingControls* getFloatingControls() const noexcept { return floatingControls.get(); }
    IconTextButton& getFocusButton() noexcept { return focusButton; }
    IconTextButton& getFullScreenButton() noexcept { return fullScreenButton; }

    //==============================================================================
    // Read by tests and by the other editor parts.
    WidgetCanvas* getCanvas() const noexcept { return canvas.get(); }
    IconTextButton& getEditButton() noexcept { return editButton; }
    IconTextButton& getSaveButton() noexcept { return saveButton; }
    IconTextButton& getLayoutButton() noexcept { return layoutButton; }
    juce::Slider& getVolumeSlider() noexcept { return volumeSlider; }
    EditBar& getEditBar() noexcept { return editBar; }
    WidgetPalette& getPalette() noexcept { return palette; }
    WidgetInspector& getInspector() noexcept { return inspector; }
    bool isPaletteVisible() const noexcept { return paletteVisible; }
    PromptDialog& getPromptDialog() noexcept { return promptDialog; }
    juce::TooltipWindow& getTooltipWindow() { return tooltips.getWindow(); }
    RestingTooltips& getTooltips() noexcept { return tooltips; }
    HarmoluxLookAndFeel& getOwnLookAndFeel() noexcept { return lookAndFeel; }
    bool isLayoutDirty() const noexcept { return layoutDirty; }
    int getSourceMode() const noexcept { return sourceMode; }
    int getPluginMode() const noexcept { return pluginMode; }
    const juce::String& getCurrentLayoutName() const noexcept { return currentLayoutName; }
    juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }
    const juce::String& getNoteFont() const noexcept { return noteFont; }
    int getUiSize() const noexcept { return uiSize; }
    float getUiScale() const noexcept { return uiScale; }
    double getAspectRatio() const noexcept { return aspectRatio; }

private:
    // Runs before the look and feel is built, so that it is made from this processor's theme
    // and this editor's UI scale.
    struct LookInitialiser
    {
        LookInitialiser (AudioPluginAudioProcessor&, float uiScale);
    };

    void buildHeader();
    void buildEditingPanels();
    void clearEditingPanelCallbacks();
    // Places the edit bar, palette and inspector from the editor's layout (EditorCanvasWiring.cpp).
    void placeEditingPanels (const EditorLayout::Result& layout);
    void applyHeaderLooks (const EditorLayout::HeaderLooks&);
    juce::Font getWordmarkFont() const;
    bool isStandalone() const;
    void readLayoutAudioElement (const juce::XmlElement& audioElement);
    void startNewLayout();
    void showLayoutPrompt (const juce::String& title, const juce::String& message, const juce::String& text,
                           const juce::String& acceptText, std::function<void (const juce::String&)> submit);
    // movedFrom: the preset a rename moves away from, empty for a plain save.
    void writeLayoutAsConfirmed (const juce::String& name, const juce::String& editedName, const juce::String& movedFrom,
                                 std::function<void()> thenDo);
    void writeLayoutAs (const juce::String& name, const juce::String& movedFrom, const std::function<void()>& thenDo);
    void switchToPreset (const juce::String& name);
    // A switch to another layout goes on once unsaved changes are saved or given up.
    void confirmLayoutSwitch (std::function<void()> proceed);
    // Runs a read of another layout's look and sound, and tells what it changed.
    void pickLayout (const std::function<void()>& pick);
    LayoutPickState getLayoutPickState() const;
    void confirmDeleteLayout();
    void deleteCurrentLayout();
    void showLayoutMessage (const juce::String& title, const juce::String& message, const juce::String& acceptText,
                            const juce::String& dismissText, std::function<void()> accepted,
                            const juce::String& alternativeText = {}, std::function<void()> alternative = nullptr);
    // The theme this editor has just put in force becomes the one it paints with.
    void adoptThemeInForce();
    // The processor's theme, accent, glow and interface font put in force and taken as this
    // editor's own.
    void putProcessorLookInForce();

    juce::String noteFont;
    int uiSize = 1;
    float uiScale = 1.0f;
    LookInitialiser lookInitialiser;
    // Taken just after lookInitialiser has put this instance's theme in force.
    ThemeState ownTheme = ThemeState::capture();
    HarmoluxLookAndFeel lookAndFeel;
    // X events that Xlib has read but JUCE has not taken are handed over, looked for at this
    // window's vertical blanks.
    PendingXEvents pendingXEvents { *this };
    AudioPluginAudioProcessor& processor;
    // What every widget builder gets; made once, after the processor reference it reads
    // (EditorWidgetFactory.cpp).
    WidgetServices makeWidgetServices();
    const WidgetServices widgetServices { makeWidgetServices() };

    SegmentedControl sourceSelector, pluginModeSelector;
    juce::Slider volumeSlider;
    IconTextButton instrumentButton { "" }, pluginButton { "" }, openPluginButton { "Open" }, scanButton { "Scan" },
                   midiInButton { "MIDI in" }, audioButton { "Audio" }, moreButton { "" };
    int sourceMode = 2;
    int pluginMode = 1;
    IconTextButton layoutButton { "Layout" }, saveButton { "Save" }, editButton { "EDIT" },
                   settingsButton { "" }, fullScreenButton { "" }, focusButton { "" };
    // Focus mode as the chrome shows it; focusMode is the one asked for, fullScreenShown the
    // full-screen state last seen (updateWindowModes brings them in line).
    bool focusApplied = false;
    bool focusMode = false, fullScreenShown = false;
    // Standalone only: the leave-focus button as a desktop window of its own.
    std::unique_ptr<FloatingControls> floatingControls;
    bool layoutDirty = false;
    juce::String currentLayoutName;
    PromptDialog promptDialog;
    // Parented to the editor, so that tooltips show in the plug-in's window too, in its theme.
    RestingTooltips tooltips { *this, LookDefaults::tooltipDelayMs };
    bool paletteVisible = false;

    // The canvas's editing tools, shown in edit mode. The inspector may hold a widget's settings
    // editor, which points into the canvas: the destructor closes it before the canvas goes.
    EditBar editBar;
    WidgetPalette palette;
    WidgetInspector inspector;
    // The plug-in's first layout read keeps the look and sound that the host restored.
    bool keepRestoredLook = false;
    // Set while the user's pick of a layout is read: capture sources that run keep running.
    bool pickingLayout = false;
    // The frame timer counts these for the status bar's MIDI-in light.
    int lastNoteOnCount = 0, midiLitTicks = 0;
    // A note or sound while the frame timer is slow brings a frame at once, and full pace.
    FramePacer framePacer { *this, [this] { return readFrameActivity(); },
                            [this] { startTimer (FramePacer::frameMs); timerCallback(); } };
    // Mouse input anywhere in the editor or its options panel brings the full frame pace back.
    struct InputWatch : public juce::MouseListener
    {
        explicit InputWatch (AudioPluginAudioProcessorEditor& e) : editor (e) {}
        void mouseMove (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseEnter (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseExit (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseDown (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseDrag (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseUp (const juce::MouseEvent&) override { editor.wakeForInput(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { editor.wakeForInput(); }
        AudioPluginAudioProcessorEditor& editor;
    } inputWatch { *this };
    bool firstBlockSeen = false, inputsCleared = false;
    int ticksWithoutAudio = 0, inputClearRetries = 0, midiScanTicks = 0;
    juce::uint32 layoutSaveDeadline = 0;
    double aspectRatio = 0.0;
    ContentAspectConstrainer aspectConstrainer;
    juce::ComponentBoundsConstrainer* previousConstrainer = nullptr;
    bool aspectConstrainerInstalled = false;
    // MIDI inputs the frame timer has enabled, so that a device that comes back is opened again.
    juce::StringArray knownMidiInputs;
    std::unique_ptr<WidgetCanvas> canvas;

    // The source menus' state (EditorSourceMenus.cpp).
    void installSourceHandlers();
    juce::Array<juce::PluginDescription> pluginTypes;
    bool userScanPending = false;
    bool midiInputOpen = true;
    int scanDone = 0, scanTotal = 0;
    int lastPluginTypeCount = -1;
    bool compactSources = false;
    std::unique_ptr<HostedPluginWindow> hostedPluginWindow;

    juce::Image backdropSource;
    juce::String backdropPath;
    juce::Image backdropImage;
    struct BackdropKey
    {
        juce::Rectangle<int> bounds;
        int fit = -1;
        float dim = -1.0f;
        float scale = 0.0f;
    } backdropKeyBounds;

    juce::Rectangle<int> headerArea;
    std::vector<int> lastHeldNotes;
    bool windowHooked = false, optionsButtonHidden = false;
    int windowWidth = EditorLayout::defaultWidth, windowHeight = EditorLayout::defaultHeight;
    bool constructed = false;
    bool sizeSettled = false;
    int seenStateRestores = 0;
    int lastEditorWidth = 0, lastEditorHeight = 0;

    // The options panel lives as long as the editor; its window comes and goes.
    void installSettingsHandlers();
    void clearSettingsHandlers();
    void handleThemeModeChanged (int mode);
    void handleSavedAccentsChanged (const std::vector<juce::uint32>& accents);
    void handleAccentColourChanged (juce::uint32 argb);
    void handleCanvasBgColourChanged (juce::uint32 argb);
    void handleCanvasBgImageChanged (const juce::String& path);
    void handleCanvasBgFitChanged (int fit);
    void handleCanvasBgDimChanged (float dim);
    void handleGlowEnabledChanged (bool on);
    void handleGlowAmountChanged (float amount);
    void handleGlobalFontChanged (const juce::String& family);
    void handleVizColorMapChanged (int index);
    void handleMidiInputEnabledChanged (const juce::String& identifier, bool enabled);
    void handleHardwareMidiOutChanged (const juce::String& identifier);
    void handleSustainEnabledChanged (bool on);
    void handleStatusBarVisibleChanged (bool shown);
    void handleStatusBarItemChanged (int item, bool shown);
    void handleSourceEnabledChanged (int source, bool on);
    void handleSourceGainChanged (int source, float gain);
    void handleInputDeviceChanged (const juce::String& name);
    void handleInputMonoChanged (bool mono);
    void handleCopyToClipboardChanged (bool on);
    void handleRecClipSecondsChanged (int seconds);
    void handleRecBitDepthChanged (int bits);
    void handleVideoResChanged (int resolution);
    void handleVideoFpsChanged (int fps);
    void handleVideoFormatChanged (int format);
    void handleVideoMaxSizeChanged (int megabytes);
    void handleVideoTargetSecondsChanged (int seconds);
    void handleCaptureSyncMsChanged (int ms);
    void handleNoteFontChanged (const juce::String& family);
    void handleUiSizeChanged (int size);
    void handleCanvasGutterChanged (int px);
    // Layout now: layout.xml written at once, with the look attributes.
    void saveLayoutNow();

    OptionsPanel optionsPanel;
    std::unique_ptr<OptionsWindow> optionsWindow;
    bool updateAvailable = false;
    // The status bar, the record overlay and the recording state the frame timer mirrors.
    void setUpRecording();
    void startMidiTake();
    void stopMidiTake();
    // A recording failure, in the toast that marks problems.
    void showRecordingProblem (const juce::String& text);
    StatusBar statusBar;
    RecordOverlay recordOverlay;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool lastRecording = false, lastVideoRecording = false;
    juce::uint32 recordStartMs = 0;
    int lastClipSeconds = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
