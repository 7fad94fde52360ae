/*
 * Puts the keyboard focus back after a popup menu or a combo's list has closed. Both routes walk
 * up the parents to the nearest KeyFocusHome, which decides who gets the keys. A direct claim
 * grabs the focus at once and, if the window was not focused, leaves a short-lived listener that
 * may grab it once more. That listener is a single self-deleting object behind a static pointer.
 */
#include "ui/KeyFocus.h"

#include "ui/MenuLook.h"

namespace
{
    constexpr int claimHoldMs = 1000;

    // One claim at a time: a newer one replaces it. Deleted at JUCE's shutdown at the latest.
    class FocusClaim final : public juce::DeletedAtShutdown,
                             private juce::FocusChangeListener,
                             private juce::Timer
    {
    public:
        static void start (juce::Component& target)
        {
            finish();
            active = new FocusClaim (target);
        }

        static void finish()
        {
            // The destructor clears active, so a second call deletes null, which does nothing.
            delete active;
        }

        ~FocusClaim() override
        {
            stopTimer();
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            if (active == this)
                active = nullptr;
        }

    private:
        explicit FocusClaim (juce::Component& c) : target (&c)
        {
            juce::Desktop::getInstance().addFocusChangeListener (this);
            startTimer (claimHoldMs);
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            auto* t = target.getComponent();

            if (t == nullptr)
            {
                finish();
                return;
            }

            // Focus going nowhere, or to the target itself, leaves the claim waiting for a later
            // change.
            if (focused == nullptr || focused == t)
                return;

            // Keys that went to another window went there on purpose.
            const auto sameWindow = focused->getTopLevelComponent() == t->getTopLevelComponent();
            // This deletes the claim, so from here on only the locals t and sameWindow may be
            // used.
            finish();

            if (sameWindow && t->isShowing())
                t->grabKeyboardFocus();
        }

        void timerCallback() override
        {
            finish();
        }

        juce::Component::SafePointer<juce::Component> target;
        static inline FocusClaim* active = nullptr;
    };

    juce::Component* findHome (juce::Component& owner)
    {
        for (auto* c = &owner; c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<KeyFocusHome*> (c) != nullptr)
                return c;
        return nullptr;
    }
}

void showMenuReturningFocus (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                             juce::Component& owner, std::function<void (int)> onResult)
{
    // The menu is still open when this function returns, and the home may be deleted before the
    // result arrives or by onResult itself. The pointer then reads null, and so does the cast
    // below.
    juce::Component::SafePointer<juce::Component> home (findHome (owner));

    withLookAndFeelOf (std::move (menu), owner).showMenuAsync (options, [home, onResult = std::move (onResult)] (int result)
    {
        if (onResult != nullptr)
            onResult (result);

        if (auto* h = dynamic_cast<KeyFocusHome*> (home.getComponent()))
            h->restoreKeyFocus();
    });
}

void restoreKeyFocusFrom (juce::Component& owner)
{
    if (auto* h = dynamic_cast<KeyFocusHome*> (findHome (owner)))
        h->restoreKeyFocus();
}

void claimKeyboardFocus (juce::Component& target)
{
    // Read before the grab, since the grab can make the window take the input focus.
    auto* peer = target.getPeer();
    const auto windowHadFocus = peer != nullptr && peer->isFocused();

    target.grabKeyboardFocus();

    if (peer != nullptr && ! windowHadFocus)
        FocusClaim::start (target);
}

//==============================================================================
namespace
{
    // JUCE tells nobody when a combo's popup closes; a short poll while one is open sees it.
    constexpr int comboPopupPollMs = 40;
}

ComboPopupKeyReturn::ComboPopupKeyReturn (juce::Component& c) : container (c)
{
    container.addMouseListener (this, true);
}

ComboPopupKeyReturn::~ComboPopupKeyReturn()
{
    stopTimer();
    container.removeMouseListener (this);
}

void ComboPopupKeyReturn::mouseDown (const juce::MouseEvent& e)
{
    // Listeners hear the press after the combo itself, which has marked its popup as open by then.
    for (auto* c = e.eventComponent; c != nullptr && c != &container; c = c->getParentComponent())
    {
        // A press on a child inside the combo climbs to the combo here.
        if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
        {
            if (combo->isPopupActive())
            {
                openedByClick = combo;
                startTimer (comboPopupPollMs);
            }
            return;
        }
    }
}

void ComboPopupKeyReturn::timerCallback()
{
    auto* combo = openedByClick.getComponent();

    if (combo != nullptr && combo->isPopupActive())
        return;

    stopTimer();
    openedByClick = nullptr;

    // A combo deleted while its popup was open reads as null: the polling ends and no focus moves.
    if (combo != nullptr && combo->isShowing())
        restoreKeyFocusFrom (*combo);
}
