#include "ui/OpaqueFrame.h"

namespace
{
    std::optional<juce::Colour> flatBackdrop;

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

void setFlatBackdropContext (std::optional<juce::Colour> colour)
{
    flatBackdrop = colour.has_value() && colour->isOpaque() ? colour : std::nullopt;
}

std::optional<juce::Colour> getFlatBackdropContext() noexcept
{
    return flatBackdrop;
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
