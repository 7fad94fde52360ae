#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// A window's back buffer on Linux is ARGB, and JUCE's software renderer blends an ARGB picture
// onto it pixel by pixel even where every pixel is opaque; an RGB picture it stores instead, at
// about a third of the cost. A widget that knows the opaque pixels behind it composes its frame
// over them itself and hands JUCE the result as an opaque picture.

// What lies behind the widget now painting, when its frame knows it to be opaque: one flat
// colour, or a picture of opaque pixels (ARGB, at one pixel per unit) whose top-left is the
// top-left of `origin`, an untransformed ancestor of the widget.
struct OpaqueBackdrop
{
    std::optional<juce::Colour> colour;
    juce::Image picture;
    const juce::Component* origin = nullptr;

    bool hasPicture() const noexcept { return picture.isValid() && origin != nullptr; }
    bool isKnown() const noexcept { return colour.has_value() || hasPicture(); }
};

// The frame sets the backdrop in its paint and clears it after its children have painted;
// outside that there is none. A colour that is not opaque, or a picture that is not ARGB, is
// taken as none.
void setOpaqueBackdropContext (const OpaqueBackdrop& backdrop);
const OpaqueBackdrop& getOpaqueBackdropContext() noexcept;

// Whether backdrops may be handed over at all: on; tests turn it off to compare what is painted
// with the frames blended by JUCE over what lies behind. Off, the context is always none and a
// ComposedBackdrop holds nothing.
void allowOpaqueBackdrops (bool allowed) noexcept;
bool areOpaqueBackdropsAllowed() noexcept;

// The flat colour alone, as above.
void setFlatBackdropContext (std::optional<juce::Colour> colour);
std::optional<juce::Colour> getFlatBackdropContext() noexcept;

// Where `component`'s top-left lies in `origin`, when origin is the component or one of its
// ancestors and nothing on the way between them is transformed.
std::optional<juce::Point<int>> findPlainOffset (const juce::Component& component, const juce::Component& origin) noexcept;

// An image that shares the pixels of an ARGB image and presents them as RGB: JUCE then draws it
// as an opaque picture, reading each pixel's colour channels and leaving its alpha aside. Only
// worth it for pixels that are all opaque (a premultiplied pixel's channels are its colour over
// black). Drawing into the view draws into the ARGB image.
juce::Image makeOpaqueView (const juce::Image& argbImage);

// A picture drawn over an opaque colour, kept as opaque pixels until the picture or the colour
// changes: exactly what filling an area with the colour and drawing the picture over it at
// whole-pixel positions leaves there, so that one opaque copy can stand for that fill and blend.
class ComposedBackdrop
{
public:
    // Composes again only when the picture (another image, not new pixels in the same one) or
    // the colour changed. A picture that is not valid, or a colour that is not opaque, clears it.
    void update (const juce::Image& picture, juce::Colour under);
    void clear();

    // The composed pixels (ARGB, every one opaque) and the same seen as an opaque picture;
    // not valid when there is nothing composed.
    const juce::Image& getPixels() const noexcept { return pixels; }
    const juce::Image& getOpaqueView() const noexcept { return view; }

private:
    juce::Image source, pixels, view;
    juce::Colour colour;
};
