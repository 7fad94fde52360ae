#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The floating "Add widget" panel: one tile per widget type, grouped in captioned sections.
    A click on a tile reports its type id through onPick; the close box reports onClose. */
class WidgetPalette : public juce::Component
{
public:
    struct Entry
    {
        juce::String label;
        juce::String typeId;
    };

    struct Section
    {
        juce::String title;
        std::vector<Entry> entries;
    };

    /** Where the captions and tiles of the content sit for one viewport width. */
    struct ContentLayout
    {
        int width = 0;
        int height = 0;
        std::vector<juce::Rectangle<int>> captions;  // one per section
        std::vector<juce::Rectangle<int>> tiles;     // in section and entry order
    };

    /** A clickable tile whose button text is the entry's label. */
    class Tile : public juce::Button
    {
    public:
        explicit Tile (const juce::String& label);
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    /** The scrolling part of the panel: section captions and tiles. */
    class Content : public juce::Component
    {
    public:
        struct Caption
        {
            juce::Rectangle<int> bounds;
            juce::String title;
        };

        explicit Content (const std::vector<Section>& sectionsToShow);

        void createTiles();
        void applyLayout (const ContentLayout& layout);
        void paint (juce::Graphics&) override;

        const std::vector<std::unique_ptr<Tile>>& getTiles() const noexcept { return tiles; }
        const std::vector<Caption>& getCaptions() const noexcept { return captions; }

        const std::vector<Section>* sections;
        std::function<void (const juce::String& typeId)> onPick;

    private:
        std::vector<std::unique_ptr<Tile>> tiles;
        std::vector<Caption> captions;
    };

    WidgetPalette();
    ~WidgetPalette() override;

    std::function<void (const juce::String& typeId)> onPick;
    std::function<void()> onClose;

    /** Header, every section's caption and rows of two tiles, and the margins: 622 for the
        registry's seventeen types. */
    int getPreferredHeight() const;

    /** The sections built from the widget type registry, in its order. */
    static std::vector<Section> buildSections();

    /** Captions and tiles for a viewport of this width. */
    static ContentLayout layoutContent (const std::vector<Section>& sections, int viewportWidth);

    const std::vector<Section>& getSections() const noexcept { return sections; }
    juce::Rectangle<int> getCloseBox() const noexcept { return closeBox; }
    Content& getContent() noexcept { return *content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared so that the viewport goes first, then the content with its tiles.
    std::vector<Section> sections;
    std::unique_ptr<Content> content;
    juce::Viewport viewport;
    juce::Rectangle<int> closeBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetPalette)
};
