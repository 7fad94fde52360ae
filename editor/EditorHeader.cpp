// Painting of the editor (backdrop, header bar, mark and wordmark) and the placement of its
// children for the current width.
#include "editor/PluginEditor.h"

#include "editor/FloatingControls.h"
#include "engine/PluginProcessor.h"
#include "engine/RegularFile.h"
#include "ui/FontRegistry.h"
#include "ui/ThemePalette.h"

namespace
{
    const char* const wordmarkText = "HARMOLUX";
    constexpr float wordmarkSize = 13.0f;
    constexpr float wordmarkKerning = 0.02f;

    bool approxEqual (float a, float b) noexcept
    {
        return std::abs (a - b) <= std::numeric_limits<float>::epsilon() * juce::jmax (1.0f, std::abs (a), std::abs (b));
    }

    void place (juce::Component& c, const EditorLayout::Placed& p)
    {
        c.setVisible (p.visible);
        if (p.visible)
            c.setBounds (p.bounds);
    }
}

juce::Font AudioPluginAudioProcessorEditor::getWordmarkFont() const
{
    if (getNoteFontName().isNotEmpty())
        return getFontByName (getNoteFontName(), wordmarkSize, 600);
    if (getInterfaceFontName().isNotEmpty())
        return getFontByName (getInterfaceFontName(), wordmarkSize, 600);
    return fontFromTypeface (FontRegistry::getInstance().getMonoTypeface (600), wordmarkSize);
}

int AudioPluginAudioProcessorEditor::getWordmarkWidth() const
{
    if (EditorLayout::isNarrow (getWidth()))
        return 8;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getWordmarkFont(), wordmarkText, 0.0f, 0.0f);
    return juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth()) + 15;
}

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Another instance may have painted with its own theme since; this runs before any child paints.
    ownTheme.applyIfDifferent();

    {
        // The canvas area gets its own fill below; filling it twice would cost a full-window fill.
        juce::Graphics::ScopedSaveState saved (g);
        if (canvas != nullptr)
            g.excludeClipRegion (canvas->getBounds());
        g.fillAll (ThemePalette::appBackground);
    }

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    renderBackdropImage (scale);

    if (canvas != nullptr)
    {
        auto colour = juce::Colour (processor.canvasBgColour);
        if (processor.canvasBgColour == 0)
            colour = canvas->isEditMode() ? ThemePalette::editCanvasBackground : ThemePalette::appBackground;

        // The frames paint after this: those on the bare colour, or on the picture over it at one
        // pixel per unit, may compose themselves over it, and where they cover their whole area
        // with it the fill and the picture below leave them out.
        canvas->setFlatBackground (backdropImage.isValid() ? std::nullopt : std::optional<juce::Colour> (colour));
        canvas->setBackdropPicture (scale == 1.0f ? backdropImage : juce::Image(), colour);

        juce::Graphics::ScopedSaveState saved (g);
        if (scale == 1.0f)
            for (const auto& covered : canvas->getAreasCoveredOverOpaqueBackdrop())
                g.excludeClipRegion (covered + canvas->getPosition());

        // The picture composed over the colour is the same pixels as the fill and the picture's
        // blend, for the cost of a copy.
        if (const auto& composed = canvas->getComposedBackdrop(); composed.isValid())
        {
            g.drawImageAt (composed, canvas->getX(), canvas->getY());
        }
        else
        {
            g.setColour (colour);
            g.fillRect (canvas->getBounds());

            // Without the composed picture no frame composes itself over the picture, so none
            // of the canvas was left out above.
            if (backdropImage.isValid() && ! g.getClipBounds().isEmpty())
            {
                const auto origin = canvas->getPosition().toFloat();
                g.drawImageTransformed (backdropImage, juce::AffineTransform::scale (1.0f / scale).translated (origin));
            }
        }
    }

    if (headerArea.getWidth() > 0 && headerArea.getHeight() > 0)
    {
        const auto x = headerArea.getX(), y = headerArea.getY();
        const auto hw = headerArea.getWidth(), hh = headerArea.getHeight();

        g.setColour (ThemePalette::barBackground);
        g.fillRect (headerArea);

        g.setColour (ThemePalette::divider);
        g.fillRect (juce::Rectangle<float> ((float) x, (float) (y + hh - 1), (float) hw, 1.0f));

        g.setColour (ThemePalette::accentMark);
        g.fillRoundedRectangle ((float) (x + 12), (float) (y + hh / 2 - 4), 8.0f, 8.0f, 2.0f);

        if (! EditorLayout::isNarrow (getWidth()))
        {
            g.setColour (ThemePalette::text);
            g.setFont (getWordmarkFont().withExtraKerningFactor (wordmarkKerning));
            g.drawText (wordmarkText,
                        juce::Rectangle<int> (x + 27, y, juce::jmax (0, juce::jmax (0, hw - 24) - 15), juce::jmax (0, hh)),
                        juce::Justification::centredLeft, false);
        }

        g.setColour (ThemePalette::separator);
        if (sourceSelector.isVisible())
            g.fillRect (sourceSelector.getX() - 7, y + hh / 2 - 9, 1, 18);
        if (focusButton.isVisible())
            g.fillRect (focusButton.getX() - 7, y + hh / 2 - 9, 1, 18);
    }
}

namespace
{
    // Opened only as a regular file: a FIFO or a device named as the picture would hold the
    // window up for good.
    juce::Image loadBackdropPicture (const juce::String& path)
    {
        if (! juce::File::isAbsolutePath (path))
            return {};

        juce::String whyNot;
        const auto stream = RegularFile::open (juce::File (path), whyNot);
        if (stream == nullptr)
        {
            juce::Logger::writeToLog ("Backdrop picture " + path + " is not shown: " + whyNot + ".");
            return {};
        }

        auto image = juce::ImageFileFormat::loadFrom (*stream);
        if (! image.isValid())
            juce::Logger::writeToLog ("Backdrop picture " + path + " is not shown: it is not a picture this program reads.");
        return image;
    }
}

void AudioPluginAudioProcessorEditor::renderBackdropImage (float scale)
{
    const auto bounds = canvas != nullptr ? canvas->getBounds() : juce::Rectangle<int>();
    const auto path = processor.canvasBgImage;

    if (path.isEmpty() || bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
    {
        backdropSource = {};
        backdropImage = {};
        backdropPath = {};
        backdropKeyBounds.bounds = {};
        return;
    }

    if (path != backdropPath)
    {
        backdropPath = path;
        backdropSource = loadBackdropPicture (path);
        backdropImage = {};
        backdropKeyBounds.bounds = {};
    }

    if (! backdropSource.isValid())
    {
        backdropImage = {};
        return;
    }

    const auto fit = processor.canvasBgFit;
    const auto dim = processor.canvasBgDim;

    if (backdropImage.isValid() && backdropKeyBounds.bounds == bounds && backdropKeyBounds.fit == fit
        && approxEqual (backdropKeyBounds.dim, dim) && approxEqual (backdropKeyBounds.scale, scale))
        return;

    backdropKeyBounds = { bounds, fit, dim, scale };

    const auto W = juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale));
    const auto H = juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale));
    backdropImage = juce::Image (juce::Image::ARGB, W, H, true);

    juce::Graphics ig (backdropImage);
    const auto sw = backdropSource.getWidth(), sh = backdropSource.getHeight();

    if (fit == EngineConfig::BackdropFit::tile)
    {
        ig.setTiledImageFill (backdropSource, 0, 0, 1.0f);
        ig.fillRect (0, 0, W, H);
    }
    else
    {
        const auto placed = EditorLayout::getBackdropPlacement (sw, sh, W, H, fit);
        ig.drawImage (backdropSource, placed, juce::RectanglePlacement::stretchToFit);
    }

    const auto alpha = EditorLayout::getBackdropDimAlpha (dim);
    if (alpha > 0)
    {
        ig.setColour (juce::Colours::black.withAlpha (alpha));
        ig.fillRect (EditorLayout::getBackdropDimArea (sw, sh, W, H, fit));
    }
}

void AudioPluginAudioProcessorEditor::applyHeaderLooks (const EditorLayout::HeaderLooks& looks)
{
    saveButton.setIconOnly (looks.saveIconOnly);
    saveButton.setIcon (looks.saveIconOnly ? iconDownloadToTray : iconNone);
    layoutButton.setIconOnly (looks.layoutIconOnly);
    layoutButton.setIcon (looks.layoutIconOnly ? iconSquare : iconNone);
    pluginButton.setIconOnly (looks.pluginIconOnly);
    pluginButton.setDotColour (looks.pluginHasDot ? EditorLayout::sourceDotColour : 0);
    pluginButton.setShowsDropdownArrow();
    midiInButton.setIconOnly (looks.midiIconOnly);
    midiInButton.setDotColour (getMidiInDotColour());
    audioButton.setIconOnly (looks.audioIconOnly);
    audioButton.setDotColour (EditorLayout::sourceDotColour);
}

void AudioPluginAudioProcessorEditor::resized()
{
    // A new size may start widgets moving again (a waveform's history starts over).
    wakeForInput();
    ThemePalette::uiScale = uiScale;
    aspectConstrainer.titleBarHeight = getTitleBarHeight();

    const auto w = getWidth(), h = getHeight();

    if (focusApplied)
    {
        headerArea = {};
        const auto r = EditorLayout::layOutFocusMode (w, h);
        if (canvas != nullptr)
            canvas->setBounds (r.canvas);

        auto& chosen = fullScreenButton.isVisible() ? fullScreenButton : focusButton;
        if (floatingControls != nullptr)
        {
            chosen.setVisible (false);
            floatingControls->setTarget (this, getLocalBounds());
        }
        else
        {
            chosen.setBounds (r.focus.bounds);
            chosen.toFront (false);
        }
        statusBar.setVisible (false);
        recordOverlay.setTarget (this, r.overlayArea, RecordOverlay::focusTopInset);
        return;
    }

    if (floatingControls != nullptr)
        floatingControls->hide();

    const auto looks = EditorLayout::getHeaderLooks (w, isStandalone());
    applyHeaderLooks (looks);

    EditorLayout::Input in;
    in.width = w;
    in.height = h;
    in.standalone = isStandalone();
    in.layoutDirty = layoutDirty;
    in.sourceMode = sourceMode;
    in.pluginMode = pluginMode;
    in.wordmarkWidth = getWordmarkWidth();
    in.pluginLoaded = processor.externalInstrument.hasLoadedPlugin();
    in.editMode = canvas != nullptr && canvas->isEditMode();
    in.statusBarVisible = processor.statusBarVisible;
    in.paletteVisible = paletteVisible;
    in.palettePreferredHeight = palette.getPreferredHeight();
    in.inspectorVisible = inspector.isVisible();
    in.inspectorPreferredHeight = inspector.getPreferredHeight();
    in.editPreferred = editButton.getPreferredWidth();
    in.savePreferred = saveButton.getPreferredWidth();
    in.layoutPreferred = layoutButton.getPreferredWidth();
    in.pluginPreferred = pluginButton.getPreferredWidth();
    in.instrumentPreferred = instrumentButton.getPreferredWidth();
    in.openPreferred = openPluginButton.getPreferredWidth();
    in.scanPreferred = scanButton.getPreferredWidth();
    in.midiInPreferred = midiInButton.getPreferredWidth();
    in.audioPreferred = audioButton.getPreferredWidth();

    const auto r = EditorLayout::layOut (in);
    compactSources = r.compactSources;

    headerArea = r.headerArea;
    statusBar.setVisible (! r.statusBarArea.isEmpty());
    statusBar.setBounds (r.statusBarArea);
    recordOverlay.setTarget (this, r.overlayArea, 0);

    place (moreButton, r.more);
    place (settingsButton, r.settings);
    if (isStandalone())
        place (fullScreenButton, r.fullScreen);
    place (focusButton, r.focus);
    place (editButton, r.edit);
    place (saveButton, r.save);
    place (layoutButton, r.layout);
    place (sourceSelector, r.sourceSelector);
    place (pluginModeSelector, r.pluginModeSelector);
    place (pluginButton, r.pluginButton);
    place (openPluginButton, r.openButton);
    openPluginButton.setEnabled (r.openEnabled);
    place (scanButton, r.scanButton);
    place (instrumentButton, r.instrumentButton);
    place (volumeSlider, r.volumeSlider);
    place (midiInButton, r.midiInButton);
    place (audioButton, r.audioButton);

    if (canvas != nullptr)
    {
        canvas->setBounds (r.canvas);
        canvas->layoutWindowWidth = w;
        canvas->layoutWindowHeight = h;
    }

    placeEditingPanels (r);

    if (promptDialog.isVisible())
    {
        promptDialog.setBounds (getLocalBounds());
        promptDialog.toFront (true);
    }

    // A new size is a change of the layout, unless a loaded layout asked for it. Until the first
    // frame the window that takes the editor in (the standalone's, a host's) passes it through
    // interim sizes; those are not the user's.
    if (constructed && sizeSettled && (w != lastEditorWidth || h != lastEditorHeight))
    {
        const auto wasUnset = lastEditorWidth == 0 && lastEditorHeight == 0;
        lastEditorWidth = w;
        lastEditorHeight = h;

        // The new size reaches layout.xml once the resize has rested for the save delay (a
        // drag pushes the deadline on), or when the editor closes before that.
        if (! wasUnset)
            markLayoutChanged();
    }
}

void AudioPluginAudioProcessorEditor::setChromeVisible (bool show)
{
    for (auto* c : std::initializer_list<juce::Component*> { &sourceSelector, &layoutButton, &editButton, &settingsButton })
        c->setVisible (show);
    saveButton.setVisible (show && layoutDirty);
    editBar.setVisible (show && canvas != nullptr && canvas->isEditMode());

    if (show)
    {
        resized();
        return;
    }

    for (auto* c : std::initializer_list<juce::Component*> { &pluginModeSelector, &volumeSlider, &instrumentButton,
                                                             &pluginButton, &openPluginButton, &scanButton,
                                                             &midiInButton, &audioButton, &moreButton })
        c->setVisible (false);
    inspector.setVisible (false);
    setPaletteVisible (false);
}

void AudioPluginAudioProcessorEditor::refreshHeader()
{
    // The selectors and source buttons follow the modes in force (and the sound source them).
    refreshSourceButtons();

    // Set without a notification: the value comes from the processor, it is not the user's move.
    const auto volume = (double) processor.synth.masterGain.load();
    if (volumeSlider.getValue() != volume)
        volumeSlider.setValue (volume, juce::dontSendNotification);

    refreshLayoutButtons();
}

void AudioPluginAudioProcessorEditor::adoptRestoredState()
{
    // The state holds the look and the sound; the widgets and what only the editor keeps (UI
    // size, window) stay as they are.
    pluginMode = processor.soundSource.load() == SoundSource::hostedPlugin ? 1 : 0;
    putProcessorLookInForce();
    refreshLookAndFeel();
    refreshHeader();

    if (optionsWindow != nullptr)
        pushOptionsValues (optionsPanel);
}
