/*
 * Passes music state, font and the root-highlight option on to one chart that fills the widget.
 * The option is also kept in the widget, so that it can be saved and shown by the settings editor;
 * setHighlightRoot writes both copies, and loading and the editor's toggle go through it.
 */
#include "widgets/theory/CircleOfFifthsWidget.h"

namespace
{
    const char* const highlightRootKey = "cofHighlightRoot";

    class CircleOfFifthsSettingsEditor : public juce::Component
    {
    public:
        // Keeps a plain pointer to the widget, which therefore has to outlive the editor.
        CircleOfFifthsSettingsEditor (CircleOfFifthsWidget& w, std::function<void()> changed)
            : widget (&w), onChange (std::move (changed))
        {
            toggle.setButtonText ("Highlight Root");
            toggle.setToggleState (widget->getHighlightRoot(), juce::dontSendNotification);
            toggle.onClick = [this]
            {
                // The widget takes the new value first, so onChange already sees it when it runs.
                widget->setHighlightRoot (toggle.getToggleState());
                if (onChange)
                    onChange();
            };
            addAndMakeVisible (toggle);
            setSize (236, 34);
        }

        void resized() override
        {
            toggle.setBounds (0, 0, getWidth(), juce::jmin (getHeight(), 26));
        }

    private:
        CircleOfFifthsWidget* widget;
        std::function<void()> onChange;
        juce::ToggleButton toggle;
    };
}

CircleOfFifthsWidget::CircleOfFifthsWidget()
{
    addAndMakeVisible (chart);
}

void CircleOfFifthsWidget::resized()
{
    chart.setBounds (getLocalBounds());
}

void CircleOfFifthsWidget::fontChanged()
{
    chart.setFontName (getFontName());
}

void CircleOfFifthsWidget::setMusicState (const MusicState& state)
{
    chart.setNotes (state.pitchClasses, state.chordRoot);
}

void CircleOfFifthsWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute (highlightRootKey, highlightRoot ? 1 : 0);
}

void CircleOfFifthsWidget::loadSettings (const juce::XmlElement& e)
{
    // An attribute that is absent gives false; the setter also brings the chart into line with the
    // loaded value.
    setHighlightRoot (e.getBoolAttribute (highlightRootKey, false));
}

std::unique_ptr<juce::Component> CircleOfFifthsWidget::createSettingsEditor (std::function<void()> onChange)
{
    return std::make_unique<CircleOfFifthsSettingsEditor> (*this, std::move (onChange));
}

void CircleOfFifthsWidget::setHighlightRoot (bool on)
{
    highlightRoot = on;
    chart.setHighlightRoot (on);
}
