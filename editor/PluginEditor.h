#pragma once

#include "editor/EditorLayout.h"
#include "editor/HostedPluginWindow.h"
#include "ui/PromptDialog.h"
#include "ui/HarmoluxLookAndFeel.h"
#include "ui/ThemePalette.h"
#include "layouts/LayoutFiles.h"
#include "ui/Buttons.h"
#include "canvas/WidgetCanvas.h"
#include "widgets/WidgetServices.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class AudioPluginAudioProcessor;
struct InternalInstrumentInfo;

// The main window of both the standalone program and the plug-in: the header with the source and
// layout controls, the widget canvas, and the 16 ms frame timer that feeds every widget. It holds
// a reference to the processor, which outlives it; an editor may come and go many times.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Timer
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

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
    void promptSaveLayoutAs (const juce::String& initialName);
    void saveLayoutAs (const juce::String& name);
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
    void openHostedPluginWindow();
    void closeHostedPluginWindow();
    void refreshSourceButtons();
    void refreshPluginList();
    void refreshInstrumentButton();
    void handlePluginLoaded();
    void handleScanProgress (int done, int total);
    const juce::Array<juce::PluginDescription>& getPluginTypes() const noexcept { return pluginTypes; }
    HostedPluginWindow* getHostedPluginWindow() const noexcept { return hostedPluginWindow.get(); }
    IconTextButton& getPluginButton() noexcept { return pluginButton; }
    IconTextButton& getInstrumentButton() noexcept { return instrumentButton; }
    IconTextButton& getMidiInButton() noexcept { return midiInButton; }
    IconTextButton& getAudioButton() noexcept { return audioButton; }
    IconTextButton& getScanButton() noexcept { return scanButton; }

    juce::DocumentWindow* findEnclosingWindow() const;
    int getTitleBarHeight() const;
    juce::Rectangle<int> getWindowSizeLimits() const;
    void keepWindowOnScreen();
    void applyWindowSize (int width, int height);
    void setAspectRatio (double ratio, bool resizeNow);

    int getWordmarkWidth() const;
    // Hides the header controls or brings them back; focus mode will call it once the focus button has its command.
    void setChromeVisible (bool show);
    void renderBackdropImage (float scale);
    void clearStandaloneDeviceInputs();

    static HarmoluxLookAndFeel& getSharedLookAndFeel();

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
    // Read by tests and by the other editor parts.
    WidgetCanvas* getCanvas() const noexcept { return canvas.get(); }
    IconTextButton& getEditButton() noexcept { return editButton; }
    IconTextButton& getSaveButton() noexcept { return saveButton; }
    IconTextButton& getLayoutButton() noexcept { return layoutButton; }
    PromptDialog& getPromptDialog() noexcept { return promptDialog; }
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
    void applyHeaderLooks (const EditorLayout::HeaderLooks&);
    juce::Font getWordmarkFont() const;
    bool isStandalone() const;
    void readLayoutAudioElement (const juce::XmlElement& audioElement);
    void showSourceModes();
    void startNewLayout();
    void showLayoutPrompt (const juce::String& title, const juce::String& message, const juce::String& text,
                           const juce::String& acceptText, std::function<void (const juce::String&)> submit);
    void writeLayoutAsConfirmed (const juce::String& name, const juce::String& editedName);
    void writeLayoutAs (const juce::String& name);
    // The theme this editor has just put in force becomes the one it paints with.
    void adoptThemeInForce();

    juce::String noteFont;
    int uiSize = 1;
    float uiScale = 1.0f;
    LookInitialiser lookInitialiser;
    // Taken just after lookInitialiser has put this instance's theme in force.
    ThemeState ownTheme = ThemeState::capture();
    HarmoluxLookAndFeel lookAndFeel;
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
    // Focus mode sets this once the focus button has its command; until then the normal arrangement applies.
    bool focusApplied = false;
    bool layoutDirty = false;
    juce::String currentLayoutName;
    PromptDialog promptDialog;
    // Stays false until the widget palette comes; the layout already makes room for it.
    bool paletteVisible = false;
    // The frame timer counts these for the MIDI in button's activity light, which nothing paints yet.
    int lastNoteOnCount = 0, midiLitTicks = 0;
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
    int lastEditorWidth = 0, lastEditorHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
