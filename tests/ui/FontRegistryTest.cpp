#include <gtest/gtest.h>

#include "tests/support/UiTestHelpers.h"
#include "ui/HarmoluxLookAndFeel.h"

namespace
{
    using Slot = FontRegistry::Slot;

    class FontRegistryTest : public ::testing::Test
    {
    protected:
        void SetUp() override { FontRegistry::getInstance().loadFonts(); }
        uitest::LookReset reset;

        static FontRegistry& registry() { return FontRegistry::getInstance(); }

        static bool sameFace (const juce::Font& f, Slot slot)
        {
            return f.getTypefacePtr() == registry().getTypeface (slot);
        }

        // Some installed family other than the embedded ones, or empty when the system has none.
        static juce::String otherInstalledFamily()
        {
            for (const auto& name : juce::Font::findAllTypefaceNames())
                if (! name.startsWith ("IBM Plex") && name != "Bravura" && name != "Petaluma")
                    return name;
            return {};
        }
    };
}

TEST_F (FontRegistryTest, everyEmbeddedFaceLoadsWithItsFamilyName)
{
    // FreeType reports the typographic family, so the weights differ by style name.
    struct Case { Slot slot; const char* family; const char* style; };
    const Case cases[] = {
        { Slot::sans400, "IBM Plex Sans", "Regular" }, { Slot::sans500, "IBM Plex Sans", "Medium" },
        { Slot::sans600, "IBM Plex Sans", "SemiBold" }, { Slot::sans700, "IBM Plex Sans", "Bold" },
        { Slot::mono400, "IBM Plex Mono", "Regular" }, { Slot::mono500, "IBM Plex Mono", "Medium" },
        { Slot::mono600, "IBM Plex Mono", "SemiBold" }, { Slot::bravura, "Bravura", nullptr },
        { Slot::petaluma, "Petaluma", nullptr },
    };

    for (const auto& c : cases)
    {
        auto face = registry().getTypeface (c.slot);
        ASSERT_NE (face, nullptr) << FontRegistry::getFileName (c.slot)
                                  << " is not embedded: run scripts/fetch-fonts.sh, then build again";
        EXPECT_EQ (face->getName(), juce::String (c.family));
        if (c.style != nullptr)
        {
            EXPECT_EQ (face->getStyle(), juce::String (c.style));
        }
    }

    EXPECT_EQ (getSansFamilyName(), juce::String ("IBM Plex Sans"));
    EXPECT_EQ (getMonoFamilyName(), juce::String ("IBM Plex Mono"));
}

TEST_F (FontRegistryTest, loadFontsRunsOnce)
{
    auto before = registry().getTypeface (Slot::sans400);
    registry().loadFonts();
    EXPECT_EQ (registry().getTypeface (Slot::sans400), before);
}

TEST_F (FontRegistryTest, weightPicksTheFaceAndFallsBackToLighterOnes)
{
    FontRegistry r;
    for (int i = 0; i < FontRegistry::numSlots; ++i)
        r.setTypeface ((Slot) i, registry().getTypeface ((Slot) i));

    const auto sans = [&] (Slot s) { return r.getTypeface (s); };

    EXPECT_EQ (r.getSansTypeface (900), sans (Slot::sans700));
    EXPECT_EQ (r.getSansTypeface (650), sans (Slot::sans600));
    EXPECT_EQ (r.getSansTypeface (500), sans (Slot::sans500));
    EXPECT_EQ (r.getSansTypeface (450), sans (Slot::sans400));
    EXPECT_EQ (r.getMonoTypeface (700), sans (Slot::mono600));
    EXPECT_EQ (r.getMonoTypeface (599), sans (Slot::mono500));
    EXPECT_EQ (r.getMonoTypeface (100), sans (Slot::mono400));

    // Missing faces give way to the next lighter one, never to a heavier one.
    r.setTypeface (Slot::sans700, nullptr);
    r.setTypeface (Slot::sans600, nullptr);
    EXPECT_EQ (r.getSansTypeface (700), sans (Slot::sans500));
    r.setTypeface (Slot::mono500, nullptr);
    EXPECT_EQ (r.getMonoTypeface (550), sans (Slot::mono400));
    EXPECT_EQ (r.getMonoTypeface (600), sans (Slot::mono600));
    r.setTypeface (Slot::sans400, nullptr);
    EXPECT_EQ (r.getSansTypeface (400), nullptr);
}

TEST_F (FontRegistryTest, missingFaceFallsBackToAvenirNext)
{
    auto f = fontFromTypeface (nullptr, 13.0f);
    EXPECT_EQ (f.getTypefaceName(), juce::String ("Avenir Next"));
    EXPECT_FLOAT_EQ (f.getHeight(), 13.0f);

    auto g = fontFromTypeface (registry().getTypeface (Slot::mono400), 21.0f);
    EXPECT_FLOAT_EQ (g.getHeight(), 21.0f);
    EXPECT_TRUE (sameFace (g, Slot::mono400));
}

TEST_F (FontRegistryTest, interfaceFontFollowsTheWeightOrTheChosenName)
{
    EXPECT_TRUE (sameFace (getInterfaceFont (14.0f, 650), Slot::sans600));
    EXPECT_TRUE (sameFace (getInterfaceFont (14.0f, 450), Slot::sans400));
    EXPECT_TRUE (sameFace (getEmphasisFont (14.0f), Slot::sans600));

    setInterfaceFontName ("IBM Plex Mono");
    EXPECT_TRUE (sameFace (getInterfaceFont (14.0f, 500), Slot::mono500));
}

TEST_F (FontRegistryTest, noteFontPrecedence)
{
    // Both names empty: the embedded mono face of the weight.
    EXPECT_TRUE (sameFace (getNoteFont (12.0f, 500), Slot::mono500));

    // Only the interface font set: the note font follows it.
    setInterfaceFontName ("IBM Plex Mono");
    EXPECT_TRUE (sameFace (getNoteFont (12.0f, 600), Slot::mono600));
    setInterfaceFontName ("IBM Plex Sans");
    EXPECT_TRUE (sameFace (getNoteFont (12.0f, 400), Slot::sans400));

    // The note font name wins over the interface font name.
    setNoteFontName ("IBM Plex Mono");
    EXPECT_TRUE (sameFace (getNoteFont (12.0f, 400), Slot::mono400));

    const auto other = otherInstalledFamily();
    if (other.isNotEmpty())
    {
        setNoteFontName ({});
        setInterfaceFontName (other);
        const auto f = getNoteFont (12.0f, 600);
        EXPECT_EQ (f.getTypefaceName(), other);
        EXPECT_TRUE (f.isBold());
        EXPECT_FALSE (getNoteFont (12.0f, 599).isBold());
    }
}

TEST_F (FontRegistryTest, fontByNameMapsTheEmbeddedFamilies)
{
    EXPECT_TRUE (sameFace (getFontByName ({}, 10.0f, 700), Slot::sans700));
    EXPECT_TRUE (sameFace (getFontByName ("IBM Plex Sans", 10.0f, 500), Slot::sans500));
    EXPECT_TRUE (sameFace (getFontByName ("IBM Plex Mono", 10.0f, 650), Slot::mono600));

    const auto f = getFontByName ("Some Family", 11.0f, 600);
    EXPECT_EQ (f.getTypefaceName(), juce::String ("Some Family"));
    EXPECT_TRUE (f.isBold());
}

TEST_F (FontRegistryTest, staffFontIsPetalumaOnlyForTheExactName)
{
    EXPECT_TRUE (sameFace (getStaffFont (30.0f, "Petaluma"), Slot::petaluma));
    EXPECT_TRUE (sameFace (getStaffFont (30.0f, "petaluma"), Slot::bravura));
    EXPECT_TRUE (sameFace (getStaffFont (30.0f, ""), Slot::bravura));
    EXPECT_EQ (getMusicFontNames(), juce::StringArray ({ "Bravura", "Petaluma" }));
}

TEST_F (FontRegistryTest, fontChoicesStartWithTheEmbeddedFamiliesAndHaveNoDuplicates)
{
    const auto choices = getInterfaceFontChoices();
    ASSERT_GE (choices.size(), 2);
    EXPECT_EQ (choices[0], juce::String ("IBM Plex Sans"));
    EXPECT_EQ (choices[1], juce::String ("IBM Plex Mono"));

    for (int i = 0; i < choices.size(); ++i)
        EXPECT_EQ (choices.indexOf (choices[i]), i) << choices[i];
}

TEST_F (FontRegistryTest, lookAndFeelResolvesEmbeddedFamiliesByName)
{
    HarmoluxLookAndFeel lf;

    struct Case { const char* family; int style; Slot expected; };
    const Case cases[] = {
        { "IBM Plex Sans", juce::Font::plain, Slot::sans400 },
        { "IBM Plex Sans", juce::Font::bold, Slot::sans700 },
        { "IBM Plex Sans Medm", juce::Font::plain, Slot::sans500 },
        { "IBM Plex Mono SmBld", juce::Font::plain, Slot::mono600 },
        { "IBM Plex Mono", juce::Font::bold, Slot::mono600 },
        { "Bravura", juce::Font::plain, Slot::bravura },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font (c.family, 12.0f, c.style)), registry().getTypeface (c.expected))
            << c.family;

    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("IBM Plex Sans", "Medium", 12.0f)), registry().getTypeface (Slot::sans500));

    // The default sans-serif name stands for the embedded sans family.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (14.0f)), registry().getTypeface (Slot::sans400));
}

TEST_F (FontRegistryTest, aRenderedLabelReallyUsesPlex)
{
    HarmoluxLookAndFeel lf;
    juce::Label label ({}, "Harmolux 123");
    label.setLookAndFeel (&lf);
    label.setFont (juce::Font (16.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    const auto used = lf.getLabelFont (label);
    EXPECT_TRUE (sameFace (used, Slot::sans500));

    // The painted ink is as wide as the text measured in Plex, not in a system face.
    const auto image = uitest::paintToImage (label, 300, 30);
    const auto ink = uitest::inkBounds (image, 40);
    ASSERT_FALSE (ink.isEmpty());
    const float plexWidth = used.getStringWidthFloat ("Harmolux 123");
    EXPECT_NEAR ((float) ink.getWidth(), plexWidth, 3.0f);

    const float dejaVuWidth = juce::Font ("DejaVu Sans", 16.0f, juce::Font::plain).getStringWidthFloat ("Harmolux 123");
    EXPECT_GT (std::abs (dejaVuWidth - plexWidth), 4.0f);

    label.setLookAndFeel (nullptr);
}
