#include "editor/PermissionDialog.h"

std::optional<PermissionDialogText> getPermissionDialogText (int code)
{
    switch (code)
    {
        case 1:
            return PermissionDialogText {
                "Harmolux can't use the microphone",
                "Harmolux could not open the audio input device, so the input source stayed off. The device may "
                "be unplugged, busy in another program, or not open to your user. Check it, then switch the "
                "source on again."
            };

        case 2:
            return PermissionDialogText {
                "Harmolux can't capture desktop audio",
                "Harmolux could not capture what other apps are playing, so the Desktop source stayed off. Check "
                "that the sound server (PulseAudio or PipeWire) is running and has an output device, then "
                "switch the source on again."
            };

        default:
            return std::nullopt;
    }
}

bool showPermissionDialog (PromptDialog& dialog, juce::Component& editor, int code)
{
    const auto text = getPermissionDialogText (code);
    if (! text.has_value())
        return false;

    // Nothing to do on an answer: the card only informs. A prompt that is open keeps its place
    // (and what the user typed into it); this card follows it.
    PromptDialog::Card card;
    card.messageMode = true;
    card.title = text->title;
    card.message = text->message;
    card.acceptText = "OK";
    dialog.present (std::move (card));
    dialog.setBounds (editor.getLocalBounds());
    dialog.toFront (true);
    return true;
}
