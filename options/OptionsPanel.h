#pragma once

#include "options/AudioSourceList.h"
#include "options/ClipDragButton.h"
#include "options/OptionsLayout.h"
#include "ui/Buttons.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MetronomeBar;
class MetronomeSettings;

/*
    The whole content of the options window: a sidebar of pages, the current page in a vertically
    scrolling area, and a bottom row with the version and the window's buttons.

    The panel changes nothing outside itself: every change the user makes leaves through one of
    the callbacks below, every value it shows comes in through one setter, and setters never fire
    callbacks unless their comment says so. Only the Devices page writes the standalone's device
    manager and the Metronome page the bound metronome record directly. Message thread only.

    The pages live in their own files (OptionsThemePage.cpp, OptionsSmallPages.cpp,
    OptionsDevicesPage.cpp, OptionsMetronomePage.cpp, OptionsRecordingPage.cpp).
*/
class OptionsPanel : public juce::Component,
                     public juce::ChangeListener,
                     public juce::ComponentListener,
                     public juce::ListBoxModel
{
public:
    OptionsPanel();
    ~OptionsPanel() override;

    //==============================================================================
    // Callbacks, set by the editor; one that is not set is skipped.
    std::function<void (int mode)> onThemeModeChanged;
    std::function<void (juce::uint32 argb)> onAccentColourChanged;
    std::function<void (juce::uint32 argb)> onCanvasBgColourChanged;
    std::function<void (const juce::String& path)> onCanvasBgImageChanged;
    std::function<void (int fit)> onCanvasBgFitChanged;
    std::function<void (float dim)> onCanvasBgDimChanged;
    std::function<void (const std::vector<juce::uint32>&)> onSavedAccentsChanged;
    std::function<void (bool)> onGlowEnabledChanged;
    std::function<void (float)> onGlowAmountChanged;
    std::function<void (int mapIndex)> onVizColorMapChanged;   // 0..4, or -1 for "Per widget"
    std::function<void (const juce::String& family)> onGlobalFontChanged;
    std::function<void (const juce::String& identifier)> onHardwareMidiOutChanged;
    std::function<void (int sourceId, bool enabled)> onSourceEnabledChanged;
    std::function<void (int sourceId, float gain)> onSourceGainChanged;
    std::function<void (const juce::String& deviceName)> onInputDeviceChanged;
    std::function<void (bool)> onInputMonoChanged;
    // A click on the MIDI-input list, after the device manager was told: which input, and
    // whether the user turned it on or off.
    std::function<void (const juce::String& identifier, bool enabled)> onMidiInputEnabledChanged;
    std::function<void (bool)> onSustainEnabledChanged;
    std::function<void (bool)> onStatusBarVisibleChanged;
    std::function<void (int item, bool shown)> onStatusBarItemChanged;
    std::function<void (const juce::String& family)> onNoteFontChanged;
    std::function<void (int size)> onUiSizeChanged;
    std::function<void (int px)> onCanvasGutterChanged;
    std::function<void()> onRecordClicked;
    std::function<juce::File()> onGrabClip;
    std::function<void (juce::File)> onClipSaved;
    std::function<void (int seconds)> onRecClipSecondsChanged;
    std::function<void (int bits)> onRecBitDepthChanged;
    std::function<void (bool)> onCopyRecordingToClipboardChanged;
    std::function<void()> onChooseRecordingsFolder;
    std::function<void()> onRevealRecordingsFolder;
    std::function<void()> onRecordVideoClicked;
    std::function<void (int resolution)> onVideoResChanged;
    std::function<void (int fps)> onVideoFpsChanged;
    std::function<void (int format)> onVideoFormatChanged;
    std::function<void (int megabytes)> onVideoMaxSizeChanged;
    std::function<void (int seconds)> onVideoTargetSecondsChanged;
    std::function<void()> onChooseVideoFolder;
    std::function<void()> onRevealVideoFolder;
    std::function<void (int ms)> onCaptureSyncMsChanged;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onClose;

    //==============================================================================
    // Setters (virtual so that a test can watch what the editor pushes, and in which order).

    // Also puts an accent that is neither a preset nor saved at the front of the saved list and
    // fires onSavedAccentsChanged with the new list.
    virtual void setTheme (int mode, juce::uint32 accent);
    virtual void setSavedAccents (const std::vector<juce::uint32>& accents);
    virtual void setCanvasBgColour (juce::uint32 argb);
    virtual void setCanvasBackdrop (const juce::String& path, int fit, float dim);
    virtual void setVizColorMap (int index);
    virtual void setGlow (bool on, float amount);
    virtual void setGlobalFont (const juce::String& family);
    virtual void setNoteFont (const juce::String& family);
    virtual void setUiSize (int size);
    virtual void setCanvasGutter (int px);
    virtual void setStatusBar (bool shown, const std::array<bool, 6>& items);
    virtual void setDeviceManager (juce::AudioDeviceManager* manager);
    virtual void setMidiOutputs (const juce::StringArray& names, const juce::StringArray& identifiers,
                                 const juce::String& currentIdentifier);
    virtual void setSustainEnabled (bool on);
    virtual void setInputDevices (const juce::StringArray& names, const juce::String& currentName);
    virtual void setInputMono (bool mono);
    virtual void setSources (const std::vector<SourceRow>& rows);
    virtual void setMetronomeSettings (MetronomeSettings* record, bool hostSyncAvailable);
    virtual void setAudioRecording (bool recording);
    virtual void setClipSettings (int clipSeconds, int bitDepth, const juce::String& folder);
    virtual void setCopyRecordingToClipboard (bool on);
    virtual void setLastClipFile (const juce::File& file);
    virtual void setCaptureSyncMs (int ms);
    virtual void setVideoAvailable (bool available);
    virtual void setVideoRecording (bool recording);
    virtual void setVideoSettings (int resolution, int fps, int format, const juce::String& folder);
    virtual void setVideoSizeLimit (int megabytes, int seconds);
    virtual void setVideoStatus (const juce::String& text, bool highlight);
    virtual void setLastVideoFile (const juce::File& file);
    virtual void setUpdateState (bool shown, bool available);
    virtual void resetUpdateButton();

    //==============================================================================
    void layoutPage (int width);
    virtual void updatePageVisibility();
    void applyThemeColours();
    std::vector<OptionsSidebarItem> getSidebarItems() const { return OptionsLayout::getSidebarItems(); }
    void paintContent (juce::Graphics&);

    void refreshAudioDevices();
    void refreshMidiInputs();
    void addAccentToSaved();
    void updateVideoBitrateText();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentBeingDeleted (juce::Component&) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    // The scrolled page: every label and control of every page is its child.
    class Content : public juce::Component
    {
    public:
        explicit Content (OptionsPanel& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        OptionsPanel& panel;
    };

    //==============================================================================
    // State and controls. Public so that the editor's and the pages' tests can read them; only
    // the panel itself writes them.
    std::vector<OptionsSection> sections;
    juce::String pageTitle, pageSubtitle;
    Content content { *this };
    juce::Viewport viewport;
    int currentPage = optionsPageDevices;

    // Theme page.
    juce::Label modeLabel, accentLabel, savedLabel, accentHint, backdropLabel, pictureLabel, fitLabel, dimLabel,
                vizLabel, glowLabel, amountLabel;
    SegmentedControl modeSegments, fitSegments, glowSegments;
    std::vector<juce::uint32> accentPresets, savedAccents, backdropColours;
    juce::uint32 currentAccent = 0xFFFF5B5Bu;
    std::vector<juce::Rectangle<int>> accentPresetRects, savedAccentRects, backdropRects;
    juce::Rectangle<int> addAccentRect;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;
    int selectedBackdrop = 0;
    IconTextButton chooseBackdropButton { "Choose..." }, removeBackdropButton { "Remove" };
    juce::Slider dimSlider, amountSlider;
    juce::String backdropPicture;
    std::unique_ptr<juce::FileChooser> backdropChooser;
    juce::ComboBox colorMapCombo;

    // Font, Layout and Status Bar pages.
    juce::Label interfaceFontLabel, noteFontLabel, uiSizeLabel, gutterLabel, gutterValueLabel, layoutHint,
                showBarLabel, barDescription;
    juce::ComboBox interfaceFontCombo, noteFontCombo;
    juce::StringArray fontNames;
    SegmentedControl uiSizeSegments;
    juce::Slider gutterSlider;
    ToggleSwitch showBarSwitch;
    std::array<juce::Label, 6> statusItemLabels;
    std::array<ToggleSwitch, 6> statusItemSwitches;
    std::array<juce::Rectangle<int>, 6> statusItemRowRects;
    juce::Rectangle<int> statusPreviewRect;

    // Devices page.
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::StringArray midiOutIds, inputDeviceNames, midiInputNames, midiInputIds;
    std::unique_ptr<AudioSourceListModel> sourceListModel;
    juce::Label inputLabel, monoLabel, driverLabel, outputLabel, rateLabel, bufferLabel, midiOutLabel, sustainLabel,
                midiHint;
    juce::ComboBox inputCombo, driverCombo, outputCombo, rateCombo, bufferCombo, midiOutCombo;
    ToggleSwitch monoSwitch;
    SegmentedControl sustainSegments;
    juce::ListBox midiInputList, sourceList;

    // Metronome page.
    MetronomeSettings* metronome = nullptr;
    std::unique_ptr<MetronomeBar> metronomeBar;
    bool showHostSync = false;
    juce::Label soundLabel, volumeLabel, subdivisionLabel, accentDownbeatLabel, playClickLabel, inCaptureLabel,
                hostSyncLabel;
    juce::ComboBox soundCombo, subdivisionCombo;
    juce::Slider volumeSlider;
    ToggleSwitch accentDownbeatSwitch, playClickSwitch, inCaptureSwitch, hostSyncSwitch;

    // Recording page.
    std::unique_ptr<ClipDragButton> clipButton;
    bool videoAvailable = false;
    IconTextButton recordButton { "Record" };
    juce::Label recordStatus, clipHint, copyLabel, pasteHint, clipLengthLabel, bitDepthLabel, saveToLabel,
                folderLabel, captureSyncLabel, captureSyncValue, captureSyncHint;
    ToggleSwitch copySwitch;
    juce::ComboBox clipLengthCombo, bitDepthCombo;
    IconTextButton revealFolderButton { "Reveal" }, changeFolderButton { "" };
    juce::Slider captureSyncSlider;
    IconTextButton recordVideoButton { "Record video" };
    juce::Label videoStatus, resolutionLabel, fpsLabel, videoFormatLabel, maxSizeLabel, targetLabel, bitrateText,
                videoSaveToLabel, videoFolderLabel, videoHint;
    juce::ComboBox resolutionCombo, fpsCombo, videoFormatCombo, maxSizeCombo, targetCombo;
    IconTextButton revealVideoFolderButton { "Reveal" }, changeVideoFolderButton { "" };
    bool videoStatusHighlighted = false;
    bool clipHintSaved = false, videoHintSaved = false;

    // Bottom row.
    IconTextButton checkUpdatesButton { "Check for updates" }, revealLogButton { "Reveal log" };
    bool updateButtonShown = false, updateAvailable = false;
    IconTextButton cancelButton { "Cancel" }, doneButton { "Done" };

    // The Theme page's presets.
    static const std::array<juce::uint32, 8> accentPresetColours, backdropPresetColours;
    static constexpr int maxSavedAccents = 12;

private:
    // Builders of the pages' controls, run once by the constructor.
    void buildThemePage();
    void buildSmallPages();
    void buildDevicesPage();
    void buildMetronomePage();
    void buildRecordingPage();
    void buildBottomRow();

    // Each page's rows, laid out on the cursor.
    void layoutThemePage (OptionsLayout::Cursor&);
    void layoutFontPage (OptionsLayout::Cursor&);
    void layoutLayoutPage (OptionsLayout::Cursor&);
    void layoutStatusBarPage (OptionsLayout::Cursor&);
    void layoutDevicesPage (OptionsLayout::Cursor&);
    void layoutMetronomePage (OptionsLayout::Cursor&);
    void layoutRecordingPage (OptionsLayout::Cursor&);

    void showThemePage (bool current);
    void showSmallPages (int page);
    void showDevicesPage (bool current);
    void showMetronomePage (bool current);
    void showRecordingPage (bool current);

    void paintSwatches (juce::Graphics&);
    void paintStatusBarPreview (juce::Graphics&);
    void drawSwatch (juce::Graphics&, juce::Rectangle<float> r, juce::Colour c, bool selected, bool outlined);
    void handleThemePress (const juce::MouseEvent&);
    void openAccentSelector();
    void showSavedAccentMenu (int index);
    void chooseBackdropPicture();
    void relayout();

    void selectDriver (int id);
    void applyOutputDevice();
    void applyRate (int id);
    void applyBuffer (int id);

    void captureSyncTextEdited();
    void setStatusItemsEnabled (bool shown);
    void revealLog();

    // Adds a label with this text to the page content.
    void addRowLabel (juce::Label& label, const juce::String& text);
    void addControl (juce::Component& c);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsPanel)
};
