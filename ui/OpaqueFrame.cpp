#include "ui/OpaqueFrame.h"

namespace
{
    OpaqueBackdrop backdropInForce;
    bool backdropsAllowed = true;

    class OpaqueArgbView final : public juce::ImagePixelData
    {
    public:
        explicit OpaqueArgbView (const juce::Image& argb)
            : juce::ImagePixelData (juce::Image::RGB, argb.getWidth(), argb.getHeight()), source (argb)
        {
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (source);
        }

        Ptr clone() override
        {
            return source.convertedToFormat (juce::Image::RGB).getPixelData();
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
        {
            // Same memory and strides as the ARGB image; a little-endian ARGB pixel begins with
            // its blue, green and red bytes, which is a PixelRGB read through a 4-byte stride.
            const juce::Image::BitmapData argb (source, x, y, width - x, height - y, mode);
            bitmap.data = argb.data;
            bitmap.size = argb.size;
            bitmap.lineStride = argb.lineStride;
            bitmap.pixelStride = argb.pixelStride;
            bitmap.pixelFormat = juce::Image::RGB;

            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

    private:
        juce::Image source;
    };
}

void allowOpaqueBackdrops (bool allowed) noexcept
{
    backdropsAllowed = allowed;
}

bool areOpaqueBackdropsAllowed() noexcept
{
    return backdropsAllowed;
}

void setOpaqueBackdropContext (const OpaqueBackdrop& backdrop)
{
    backdropInForce.colour = backdropsAllowed && backdrop.colour.has_value() && backdrop.colour->isOpaque() ? backdrop.colour : std::nullopt;

    const bool pictured = backdropsAllowed && backdrop.hasPicture() && backdrop.picture.getFormat() == juce::Image::ARGB;
    backdropInForce.picture = pictured ? backdrop.picture : juce::Image();
    backdropInForce.origin = pictured ? backdrop.origin : nullptr;
}

const OpaqueBackdrop& getOpaqueBackdropContext() noexcept
{
    return backdropInForce;
}

void setFlatBackdropContext (std::optional<juce::Colour> colour)
{
    OpaqueBackdrop backdrop;
    backdrop.colour = colour;
    setOpaqueBackdropContext (backdrop);
}

std::optional<juce::Colour> getFlatBackdropContext() noexcept
{
    return backdropInForce.colour;
}

std::optional<juce::Point<int>> findPlainOffset (const juce::Component& component, const juce::Component& origin) noexcept
{
    juce::Point<int> offset;

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c == &origin)
            return offset;

        if (c->isTransformed())
            return std::nullopt;

        offset += c->getPosition();
    }

    return std::nullopt;
}

juce::Image makeOpaqueView (const juce::Image& argbImage)
{
    static_assert ((int) juce::PixelARGB::indexB == (int) juce::PixelRGB::indexB
                   && (int) juce::PixelARGB::indexG == (int) juce::PixelRGB::indexG
                   && (int) juce::PixelARGB::indexR == (int) juce::PixelRGB::indexR && (int) juce::PixelARGB::indexB == 0,
                   "the view reads an ARGB pixel's first three bytes as an RGB pixel");

    if (! argbImage.isValid() || argbImage.getFormat() != juce::Image::ARGB)
        return {};

    return juce::Image (new OpaqueArgbView (argbImage));
}

//==============================================================================
void ComposedBackdrop::update (const juce::Image& picture, juce::Colour under)
{
    if (! backdropsAllowed || ! picture.isValid() || ! under.isOpaque())
    {
        clear();
        return;
    }

    if (pixels.isValid() && picture == source && under == colour)
        return;

    source = picture;
    colour = under;

    // JUCE's own fill and blend, so that the pixels are those the two give on screen.
    pixels = juce::Image (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), false);
    {
        juce::Graphics g (pixels);
        g.fillAll (under);
        g.drawImageAt (picture, 0, 0);
    }
    view = makeOpaqueView (pixels);
}

void ComposedBackdrop::clear()
{
    source = {};
    pixels = {};
    view = {};
}
