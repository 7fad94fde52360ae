/*
 * Paints small one-colour button glyphs straight onto a juce::Graphics from plain shapes, keeping
 * no state between calls. A single switch picks the glyph. Its coordinates are mostly fractions of
 * the box side o, so shapes grow with the box, while line widths are fixed numbers and look
 * thinner in a large one. Many straight strokes share one helper; the other glyphs fill or outline
 * paths, rectangles and ellipses directly.
 */
#include "ui/ButtonIcons.h"

#include <cmath>

namespace
{
    // The default stroke type ends flat at both points, with no cap beyond them. Lines that meet
    // in a glyph are therefore separate strokes that touch or overlap there, not one path with a
    // joint.
    void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        g.strokePath (p, juce::PathStrokeType (thickness));
    }
}

void drawButtonIcon (juce::Graphics& g, ButtonIcon icon, float x, float y, float o, juce::Colour colour)
{
    // Written as "not greater than" so that a NaN size is turned away together with zero and
    // negative ones. The range test also covers values cast from outside the enum, such as -1 or
    // 25.
    if (icon <= iconNone || icon >= numButtonIcons || ! (o > 0.0f))
        return;

    const float cx = x + o * 0.5f;
    const float cy = y + o * 0.5f;
    // No branch below changes the colour. It stays set on g after the return, so a caller that
    // goes on drawing must set its own.
    g.setColour (colour);

    switch (icon)
    {
        case iconPlay:
        {
            juce::Path p;
            // Points right and spans the whole box, with its apex at mid-height on the right edge.
            p.addTriangle (x, y, x, y + o, x + o, y + o * 0.5f);
            g.fillPath (p);
            break;
        }

        case iconGear:
        {
            juce::Path rays;
            for (int i = 0; i < 8; ++i)
            {
                // Steps of 45 degrees, clockwise from straight up: i = 0 gives the direction (0,
                // -1), i = 2 gives (1, 0). With o = 12 each ray runs from 3.72 to 6 units from the
                // centre, that is from the ring to the edge of the box.
                const float a = (float) i * juce::MathConstants<float>::pi / 4.0f;
                const float sx = std::sin (a), sy = -std::cos (a);
                juce::Path ray;
                ray.startNewSubPath (cx + sx * 0.31f * o, cy + sy * 0.31f * o);
                ray.lineTo (cx + sx * 0.5f * o, cy + sy * 0.5f * o);
                juce::Path stroked;
                // Each ray becomes a filled outline collected in one path, so a single fill paints
                // all eight.
                juce::PathStrokeType (1.4f).createStrokedPath (stroked, ray);
                rays.addPath (stroked);
            }
            g.fillPath (rays);
            g.drawEllipse (cx - 0.31f * o, cy - 0.31f * o, 0.62f * o, 0.62f * o, 1.4f);
            break;
        }

        case iconStop:
            g.fillRoundedRectangle (x + 0.5f, y + 0.5f, o - 1.0f, o - 1.0f, 1.5f);
            break;

        case iconRecord:
            g.fillEllipse (cx - 0.39f * o, cy - 0.39f * o, 0.78f * o, 0.78f * o);
            break;

        case iconBars:
        {
            const float heights[] = { 0.45f, 0.75f, 1.0f };
            const float lefts[] = { 0.0f, 0.38f, 0.76f };
            // The bars share a baseline, since each top is measured up from y + o. The last one
            // ends exactly at the right edge: 0.76 + 0.24 = 1.
            for (int i = 0; i < 3; ++i)
                g.fillRect (x + lefts[i] * o, y + o - heights[i] * o, 0.24f * o, heights[i] * o);
            break;
        }

        case iconPencil:
        {
            juce::Path tip;
            tip.addTriangle (x + 0.18f * o, y + 0.82f * o, x, y + o, x + 0.108f * o, y + 0.712f * o);
            g.fillPath (tip);
            // The shaft is two strokes of slightly different width that meet at (0.7, 0.3) of the
            // box; moving that point means changing both calls.
            strokeLine (g, x + 0.162f * o, y + 0.802f * o, x + 0.7f * o, y + 0.3f * o, 1.6f);
            strokeLine (g, x + 0.7f * o, y + 0.3f * o, x + o, y, 1.8f);
            break;
        }

        case iconBin:
            g.fillRect (cx - 0.45f * o, y + 0.16f * o, 0.9f * o, 1.6f);
            strokeLine (g, cx - 0.1404f * o, y + 0.05f * o, cx + 0.1404f * o, y + 0.05f * o, 1.4f);
            // A stroke is centred on its rectangle, so the body is pulled in by 0.3 on each side
            // to make up for part of the line's outer half.
            g.drawRoundedRectangle (cx - 0.39f * o + 0.3f, y + 0.28f * o + 0.3f, 0.78f * o - 0.6f, 0.72f * o - 0.6f,
                                    1.0f, 1.3f);
            break;

        case iconBack:
        {
            const float px = x + 0.12f * o;
            // All three strokes start at the arrow's point, px, so changing px moves the whole
            // head and the shaft's end together.
            strokeLine (g, px, cy, cx, y + 0.18f * o, 1.6f);
            strokeLine (g, px, cy, cx, y + 0.82f * o, 1.6f);
            strokeLine (g, px, cy, x + 0.92f * o, cy, 1.6f);
            break;
        }

        case iconPlus:
            strokeLine (g, cx - 0.42f * o, cy, cx + 0.42f * o, cy, 1.7f);
            strokeLine (g, cx, cy - 0.42f * o, cx, cy + 0.42f * o, 1.7f);
            break;

        case iconFullScreen:
        {
            // Length of each corner arm; at 0.34 of the side, the two arms along one edge leave a
            // gap of 0.32 between them.
            const float l = 0.34f * o;
            const float r = x + o, b = y + o;
            strokeLine (g, x, y, x + l, y, 1.5f);  strokeLine (g, x, y, x, y + l, 1.5f);
            strokeLine (g, r, y, r - l, y, 1.5f);  strokeLine (g, r, y, r, y + l, 1.5f);
            strokeLine (g, x, b, x + l, b, 1.5f);  strokeLine (g, x, b, x, b - l, 1.5f);
            strokeLine (g, r, b, r - l, b, 1.5f);  strokeLine (g, r, b, r, b - l, 1.5f);
            break;
        }

        case iconTarget:
            g.drawEllipse (cx - 0.46f * o, cy - 0.46f * o, 0.92f * o, 0.92f * o, 1.4f);
            g.fillEllipse (cx - 0.16f * o, cy - 0.16f * o, 0.32f * o, 0.32f * o);
            break;

        case iconCircularArrow:
        {
            // Radians, clockwise from the top: about 70 to 380 degrees, a sweep of 310. The end
            // lies past a full turn so that the arc runs on through the top and leaves its gap at
            // the upper right.
            constexpr float startAngle = 1.2217f;
            constexpr float endAngle = 6.6323f;
            const float r = 0.4f * o;

            juce::Path arc;
            arc.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
            juce::Path glyph;
            juce::PathStrokeType (1.5f).createStrokedPath (glyph, arc);

            // Clockwise travel in JUCE's angles: position (sin, -cos), direction (cos, sin).
            const juce::Point<float> end (cx + r * std::sin (endAngle), cy - r * std::cos (endAngle));
            const juce::Point<float> dir (std::cos (endAngle), std::sin (endAngle));
            const juce::Point<float> normal (-dir.y, dir.x);
            // The head is laid out from the arc's end along its direction of travel: the tip lies
            // ahead of it and the base slightly behind, so the head overlaps the line and no seam
            // shows.
            const auto tip = end + dir * (0.32f * o);
            const auto base = end - dir * (0.128f * o);
            const auto halfBase = normal * (0.24f * o);
            glyph.addTriangle (tip, base + halfBase, base - halfBase);

            // The head's outer corner reaches past the top of the box; shrink the whole glyph about
            // the centre until it fits, so it never paints over the button's text or outline.
            const auto bounds = glyph.getBounds();
            const juce::Rectangle<float> box (x, y, o, o);
            if (! box.contains (bounds))
            {
                // The largest reach on any side decides the scale. With o = 12 the head's corner
                // reaches about 7.74 above the centre, so fit is 6 / 7.74, about 0.775. The line
                // width shrinks by the same factor.
                const float reach = std::max ({ cx - bounds.getX(), bounds.getRight() - cx,
                                                cy - bounds.getY(), bounds.getBottom() - cy });
                const float fit = (0.5f * o) / reach;
                glyph.applyTransform (juce::AffineTransform::scale (fit, fit, cx, cy));
            }

            g.fillPath (glyph);
            break;
        }

        case iconGrid:
        {
            // The extra half unit at the left and top, and the whole unit off the side, keep the
            // frame centred in the box.
            const float side = 0.84f * o - 1.0f;
            const float left = x + 0.08f * o + 0.5f;
            const float top = y + 0.08f * o + 0.5f;
            g.drawRoundedRectangle (left, top, side, side, 2.0f, 1.4f);
            strokeLine (g, left + side * 0.5f, top, left + side * 0.5f, top + side, 1.3f);
            strokeLine (g, left, top + side * 0.5f, left + side, top + side * 0.5f, 1.3f);
            break;
        }

        case iconSquare:
            g.drawRoundedRectangle (x + 0.1f * o + 0.5f, y + 0.1f * o + 0.5f, 0.8f * o - 1.0f, 0.8f * o - 1.0f, 2.5f, 1.5f);
            break;

        case iconLattice:
        {
            const float left = x + 0.06f * o;
            const float top = y + 0.06f * o;
            const float side = 0.88f * o;
            for (float at : { 0.34f, 0.66f })
            {
                // Subtracting 0.65, half the bar's 1.3 width, centres each bar on its fraction of
                // the side.
                g.fillRect (left + at * side - 0.65f, top, 1.3f, side);
                g.fillRect (left, top + at * side - 0.65f, side, 1.3f);
            }
            break;
        }

        case iconMore:
            for (float at : { 0.2f, 0.5f, 0.8f })
                g.fillEllipse (x + at * o - 0.08f * o, cy - 0.08f * o, 0.16f * o, 0.16f * o);
            break;

        case iconDownArrow:
        {
            const float bottom = y + 0.88f * o;
            strokeLine (g, cx, y + 0.06f * o, cx, bottom, 1.6f);
            strokeLine (g, cx, bottom, cx - 0.3f * o, y + 0.56f * o, 1.6f);
            strokeLine (g, cx, bottom, cx + 0.3f * o, y + 0.56f * o, 1.6f);
            break;
        }

        case iconDownloadToTray:
        {
            // The arrow ends at 0.56 of the height and the tray's sides begin at 0.66, which keeps
            // the two apart.
            const float bottom = y + 0.56f * o;
            strokeLine (g, cx, y + 0.08f * o, cx, bottom, 1.6f);
            strokeLine (g, cx, bottom, cx - 0.26f * o, y + 0.3f * o, 1.6f);
            strokeLine (g, cx, bottom, cx + 0.26f * o, y + 0.3f * o, 1.6f);
            strokeLine (g, cx - 0.4f * o, y + 0.66f * o, cx - 0.4f * o, y + 0.9f * o, 1.6f);
            strokeLine (g, cx + 0.4f * o, y + 0.66f * o, cx + 0.4f * o, y + 0.9f * o, 1.6f);
            strokeLine (g, cx - 0.4f * o, y + 0.9f * o, cx + 0.4f * o, y + 0.9f * o, 1.6f);
            break;
        }

        // The guard at the top has already returned for these two; listing them lets the switch
        // name each enum value without a default.
        case iconNone:
        case numButtonIcons:
            break;
    }
}
