#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

/** The floating "Add widget" panel: every widget type as a tile in three categories. A click on
    a tile reports its type id; the "X" in the header asks to close the panel. It holds no canvas
    state: the owner adds the widget, and shows, sizes and hides the panel. Message thread only. */
class WidgetPalette final : public juce::Component
{
public:
    struct Item
    {
        juce::String label;
        juce::String typeId;
    };

    struct Category
    {
        juce::String title;
        std::vector<Item> items;
    };

    /** One tile: a button showing the item's label. */
    class Tile final : public juce::Button
    {
    public:
        explicit Tile (const juce::String& label);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tile)
    };

    /** The scrolled part: section headers and the tiles. */
    class Content final : public juce::Component
    {
    public:
        struct SectionHeader
        {
            juce::Rectangle<int> bounds;
            juce::String title;
        };

        explicit Content (const std::vector<Category>& categories);
        void paint (juce::Graphics& g) override;

        const std::vector<Category>* categories;
        std::function<void (const juce::String& typeId)> onPick;
        std::vector<std::unique_ptr<Tile>> tiles;   // in category and item order
        std::vector<SectionHeader> headers;         // written by the palette's layout

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    WidgetPalette();
    ~WidgetPalette() override;

    /** A tile was clicked: its type id. */
    std::function<void (const juce::String& typeId)> onWidgetChosen;

    /** The "X" was clicked. */
    std::function<void()> onClose;

    /** The height that shows every tile without scrolling. */
    int getPreferredHeight() const;

    const std::vector<Category>& getCategories() const noexcept   { return categories; }
    Content& getContent() noexcept                                { return *content; }
    juce::Viewport& getViewport() noexcept                        { return viewport; }
    juce::Rectangle<int> getCloseBounds() const noexcept          { return closeBounds; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // Member order is destruction order in reverse: the viewport goes first, then the content
    // with its tiles, then the callbacks.
    std::vector<Category> categories;
    std::unique_ptr<Content> content;
    juce::Viewport viewport;
    juce::Rectangle<int> closeBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetPalette)
};
