#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// A window's back buffer on Linux is ARGB, and JUCE's software renderer blends an ARGB picture
// onto it pixel by pixel even where every pixel is opaque; an RGB picture it stores instead, at
// about a third of the cost. A widget that knows the flat colour behind it composes its frame
// over that colour itself and hands JUCE the result as an opaque picture.

// The flat, opaque colour that lies behind the widget now painting, when its frame knows one
// (nothing translucent or pictured in between). The frame sets it in its paint and clears it
// after its children have painted; outside that there is none.
void setFlatBackdropContext (std::optional<juce::Colour> colour);
std::optional<juce::Colour> getFlatBackdropContext() noexcept;

// An image that shares the pixels of an ARGB image and presents them as RGB: JUCE then draws it
// as an opaque picture, reading each pixel's colour channels and leaving its alpha aside. Only
// worth it for pixels that are all opaque (a premultiplied pixel's channels are its colour over
// black). Drawing into the view draws into the ARGB image.
juce::Image makeOpaqueView (const juce::Image& argbImage);
