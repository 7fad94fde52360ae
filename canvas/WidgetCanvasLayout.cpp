#include "canvas/WidgetCanvas.h"

#include "canvas/CanvasEditing.h"
#include "layouts/LayoutFiles.h"
#include "canvas/WidgetCanvasSnapshots.h"

// The canvas's layout documents, layout.xml and the presets.

namespace
{
    // While a canvas reads a document, saveLayout does nothing: values applied part-way through
    // (the gutter, say) would otherwise write a layout.xml that has only half of the document in it.
    struct ReadingGuard
    {
        explicit ReadingGuard (WidgetCanvas& c) : setter (c.readingLayout, true) {}

        juce::ScopedValueSetter<bool> setter;
        JUCE_DECLARE_NON_COPYABLE (ReadingGuard)
    };

    struct DefaultWidget
    {
        const char* type;
        float gx, gy, gw, gh;
    };

    // The built-in layout, used when neither layout.xml nor the default preset gives one.
    constexpr DefaultWidget builtInLayout[] = {
        { "keyBadge", 0, 0, 2, 1 },
        { "chordName", 3, 0, 6, 2 },
        { "circleOfFifths", 0, 2, 4, 4 },
        { "chromaticStrip", 4, 3, 8, 1 },
        { "notePills", 4, 4, 8, 1 },
        { "keyboard", 0, 6.5f, 12, 1.5f },
    };

    // The smallest frame is given in pixels, so it is applied once the document's extras and
    // window size have given the canvas its final size; measured earlier, a frame read back
    // from what was written would come out larger than it went in.
    void holdFramesToTheSmallestSize (WidgetCanvas& canvas)
    {
        const auto cellW = (float) canvas.getWidth() / (float) canvas.cols;
        const auto cellH = (float) canvas.getHeight() / (float) canvas.rows;

        if (cellW <= 0.0f || cellH <= 0.0f)
            return;

        bool changed = false;

        for (auto* frame : canvas.frames)
        {
            const CanvasEditing::GridRect before { frame->gx, frame->gy, frame->gw, frame->gh };
            const auto r = CanvasEditing::sanitiseReadGridRect (before, {}, canvas.cols, canvas.rows,
                                                                CanvasEditing::Limits::minFramePixels / cellW,
                                                                CanvasEditing::Limits::minFramePixels / cellH);
            if (r == before)
                continue;

            frame->gx = r.gx;
            frame->gy = r.gy;
            frame->gw = r.gw;
            frame->gh = r.gh;
            changed = true;
        }

        if (changed)
            canvas.layoutFrames();
    }

    // Rebuilds the canvas from a document. Undo and redo restore only the canvas, so they
    // leave the editor's own attributes (sound source, instrument, look) alone.
    void readLayoutInto (WidgetCanvas& canvas, const juce::XmlElement& root, bool applyWindowSize, bool applyExtras)
    {
        const ReadingGuard guard (canvas);

        canvas.clearWidgets();
        canvas.cols = readLayoutCols (root, canvas.cols);
        canvas.rows = readLayoutRows (root, canvas.rows);

        for (auto* element : root.getChildWithTagNameIterator (LayoutKeys::widgetTag))
        {
            if (canvas.frames.size() >= LayoutRanges::maxWidgets)
            {
                juce::Logger::writeToLog ("Layout: more than " + juce::String (LayoutRanges::maxWidgets)
                                          + " widgets; the rest are not loaded");
                break;
            }

            const auto entry = readWidgetEntry (*element);

            if (entry.type.isEmpty())
                continue;

            const auto r = CanvasEditing::sanitiseReadGridRect (entry.rect, {}, canvas.cols, canvas.rows, 0.0f, 0.0f);
            auto* widget = canvas.addWidget (entry.type, r.gx, r.gy, r.gw, r.gh, entry.font);

            if (widget == nullptr)
                continue;

            widget->loadSettings (*element);
            widget->setGlow (entry.glow.value_or (widget->getGlow()), entry.glowAmount.value_or (widget->getGlowAmount()));
            widget->setMidiDevice (entry.midiDeviceId, entry.midiDeviceName);
        }

        canvas.layoutFrames();

        if (applyExtras && canvas.readExtraAttributes != nullptr)
        {
            juce::XmlElement copy (root);
            canvas.readExtraAttributes (copy);
        }

        const auto width = LayoutRead::readInt (root, "width", 0, 0, LayoutRanges::maxWindowSide);
        const auto height = LayoutRead::readInt (root, "height", 0, 0, LayoutRanges::maxWindowSide);

        if (width > 0 && height > 0)
        {
            canvas.layoutWindowWidth = width;
            canvas.layoutWindowHeight = height;

            if (applyWindowSize && canvas.onLayoutWindowSize != nullptr)
                canvas.onLayoutWindowSize (width, height);
        }

        holdFramesToTheSmallestSize (canvas);
        canvas.selectionChanged();
    }
}

juce::String takeLayoutSnapshot (WidgetCanvas& canvas)
{
    return canvas.createLayoutXml (false)->toString();
}

void restoreLayoutSnapshot (WidgetCanvas& canvas, const juce::XmlElement& snapshot)
{
    readLayoutInto (canvas, snapshot, false, false);
}

std::unique_ptr<juce::XmlElement> WidgetCanvas::createLayoutXml (bool forFile)
{
    auto root = std::make_unique<juce::XmlElement> (LayoutKeys::rootTag);
    root->setAttribute ("schemaVersion", LayoutKeys::schemaVersion);
    root->setAttribute ("cols", cols);
    root->setAttribute ("rows", rows);

    if (auto* parent = getParentComponent(); parent != nullptr && parent->getWidth() > 0 && parent->getHeight() > 0)
    {
        root->setAttribute ("width", parent->getWidth());
        root->setAttribute ("height", parent->getHeight());
    }
    else if (layoutWindowWidth > 0 && layoutWindowHeight > 0)
    {
        root->setAttribute ("width", layoutWindowWidth);
        root->setAttribute ("height", layoutWindowHeight);
    }

    for (auto* frame : frames)
    {
        auto* widget = frame->getWidget();
        auto* element = root->createNewChildElement (LayoutKeys::widgetTag);

        LayoutWidgetEntry entry;
        entry.type = frame->typeId;
        entry.rect = { frame->gx, frame->gy, frame->gw, frame->gh };

        if (widget != nullptr)
        {
            entry.font = widget->getFontName();
            entry.glow = widget->getGlow();
            entry.glowAmount = widget->getGlowAmount();
            entry.midiDeviceId = widget->getMidiDeviceId();
            entry.midiDeviceName = widget->getMidiDeviceName();
        }

        writeWidgetEntry (*element, entry);

        if (widget != nullptr)
            widget->saveSettings (*element);
    }

    if (writeExtraAttributes != nullptr)
        writeExtraAttributes (*root, forFile);

    return root;
}

void WidgetCanvas::readLayoutXml (const juce::XmlElement& root, bool applyWindowSize)
{
    readLayoutInto (*this, root, applyWindowSize, true);
}

void WidgetCanvas::saveLayout()
{
    if (readingLayout)
        return;

    writeLayoutDocument (getLayoutFile(), *createLayoutXml (true));
}

bool WidgetCanvas::loadLayoutFile()
{
    auto document = readLayoutDocument (getLayoutFile());

    if (document == nullptr)
        return false;

    readLayoutXml (*document, true);
    return ! frames.isEmpty();
}

bool WidgetCanvas::savePreset (const juce::String& name)
{
    const auto check = checkPresetName (name);

    if (! check.isValid())
    {
        juce::Logger::writeToLog ("Layout: preset not saved: " + check.error);
        return false;
    }

    return writeLayoutDocument (getPresetFile (check.name), *createLayoutXml (true));
}

bool WidgetCanvas::loadPreset (const juce::String& name)
{
    auto document = readLayoutDocument (getPresetFile (name));

    if (document == nullptr)
        return false;

    clearSelection();
    readLayoutXml (*document, true);
    saveLayout();
    return true;
}

void WidgetCanvas::applyPresetLook (const juce::String& name)
{
    if (name.trim().isEmpty() || readExtraAttributes == nullptr)
        return;

    auto preset = readLayoutDocument (getPresetFile (name));

    if (preset == nullptr)
        return;

    auto current = createLayoutXml (false);
    copyPresetLook (*current, *preset);

    const ReadingGuard guard (*this);
    readExtraAttributes (*current);
}

void WidgetCanvas::loadDefaultLayout()
{
    clearWidgets();

    for (const auto& w : builtInLayout)
        addWidget (w.type, w.gx, w.gy, w.gw, w.gh, {});

    layoutFrames();

    // layout.xml follows the canvas, also when the built-in layout replaces a deleted preset.
    saveLayout();
}
