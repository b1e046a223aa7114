/*
 * Draws the splash, the program icon and the tool-bar strip with cairo. Each of the three makes a
 * canvas, opens a context on its surface, paints, destroys the context and flushes the surface
 * before the canvas is handed over. Sequin and CenteredText are the shared building blocks, and
 * both leave their own colour or font settings behind in the context. The tool-bar images are
 * painted in cell coordinates, which DrawToolBarStrip shifts to the right place in the strip.
 */
#include "drawing/ShellPictures.h"

#include "drawing/Resources.h"
#include "drawing/SequinDrawing.h"

#include <cairo.h>

#include <cmath>

namespace {

constexpr platform::Rgb TOOL_BAR_BACKGROUND{192, 192, 192};

// Cairo takes colour parts from 0 to 1, hence the division by 255.
void Source(cairo_t* cr, platform::Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// A sequin seen from above: a disc with a rim and the hole in the middle.
void Sequin(cairo_t* cr, double x, double y, double r, platform::Rgb colour, platform::Rgb hole) {
    Source(cr, colour);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    // Keeps the circle as the current path, so that the stroke below can draw the rim along it.
    cairo_fill_preserve(cr);
    Source(cr, {0, 0, 0}, 0.6);
    // The rim grows with the disc but never gets thinner than one unit: radius 17 gives 2.125,
    // radius 3 gives 1.
    cairo_set_line_width(cr, std::max(1.0, r / 8));
    cairo_stroke(cr);
    Source(cr, {255, 255, 255}, 0.35);
    // A pale highlight up and to the left of the centre. The hole is painted after it, because the
    // two overlap.
    cairo_arc(cr, x - r / 3, y - r / 3, r / 3, 0, 2 * M_PI);
    cairo_fill(cr);
    Source(cr, hole);
    // The hole is not transparent: it is painted in the colour the caller passes, which should
    // match what lies behind the sequin.
    cairo_arc(cr, x, y, r / 4, 0, 2 * M_PI);
    cairo_fill(cr);
}

void CenteredText(cairo_t* cr, const char* text, double size, double centreX, double baseline,
                  bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // Centres on the advance width, not the ink; the vertical position is the text's baseline, not
    // its top.
    cairo_move_to(cr, centreX - extents.x_advance / 2, baseline);
    cairo_show_text(cr, text);
}

std::unique_ptr<platform::ViewCanvas> DrawSplash() {
    auto canvas = std::make_unique<platform::ViewCanvas>(SPLASH_WIDTH, SPLASH_HEIGHT);
    cairo_t* cr = cairo_create(canvas->Surface());
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, SPLASH_HEIGHT);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.14, 0.32);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.02, 0.03, 0.10);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern while it is the source, so this one can
    // be released here.
    cairo_pattern_destroy(sky);

    // A curve of sequins in the ten unit colours.
    for (int i = 0; i < 10; ++i) {
        const double x = 40 + i * 48;
        // The sine is 0 at both ends and highest in the middle: the outer sequins sit at y 190,
        // the two middle ones near 164. The x positions run from 40 to 472.
        const double y = 190 - 26 * std::sin(i * M_PI / 9);
        Sequin(cr, x, y, 17, UNIT_COLOUR[i], {16, 20, 46});
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    CenteredText(cr, "Glimra Tavren", 46, SPLASH_WIDTH / 2.0, 78, true);
    cairo_set_source_rgb(cr, 0.95, 0.85, 0.35);
    CenteredText(cr, "Sequin machine control", 20, SPLASH_WIDTH / 2.0, 112, false);
    cairo_set_source_rgb(cr, 0.75, 0.78, 0.9);
    CenteredText(cr, "Version 3.1.D", 13, SPLASH_WIDTH / 2.0, 138, false);

    cairo_set_source_rgb(cr, 0.8, 0.7, 0.3);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1, 1, SPLASH_WIDTH - 2, SPLASH_HEIGHT - 2);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Finishes pending drawing, so that the pixels can be read directly from the surface.
    cairo_surface_flush(canvas->Surface());
    return canvas;
}

// ---- Tool-bar images, each in an 18 x 15 cell ----

void FolderImage(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.55, 0.42, 0.05);
    cairo_rectangle(cr, 1, 3, 7, 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.80, 0.25);
    cairo_rectangle(cr, 1, 5, 16, 9);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.55, 0.42, 0.05);
    cairo_set_line_width(cr, 1);
    // The half-pixel offset puts the one-unit line on whole pixels; the outline then covers the
    // outer pixels of the 16 x 9 front filled above.
    cairo_rectangle(cr, 1.5, 5.5, 15, 8);
    cairo_stroke(cr);
    Sequin(cr, 9, 9.5, 3, {255, 0, 0}, {242, 204, 64});
}

void MachineImage(cairo_t* cr) {
    // The arm and the head of a sewing head, a needle, the bed below.
    cairo_set_source_rgb(cr, 0.25, 0.30, 0.45);
    // The arm, the column and the head overlap but form one path; under cairo's default winding
    // rule the shared corners stay filled.
    cairo_rectangle(cr, 2, 2, 14, 3);
    cairo_rectangle(cr, 2, 2, 3, 10);
    cairo_rectangle(cr, 12, 2, 4, 6);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_rectangle(cr, 13, 8, 1, 3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_rectangle(cr, 1, 12, 16, 2);
    cairo_fill(cr);
}

void InitializeImage(cairo_t* cr) {
    // Two arrows chasing each other round a circle.
    cairo_set_source_rgb(cr, 0.05, 0.55, 0.15);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, 9, 7.5, 5, M_PI * 0.15, M_PI * 0.95);
    // Stroking here clears the path; otherwise cairo would join the end of this arc to the start
    // of the next with a line.
    cairo_stroke(cr);
    cairo_arc(cr, 9, 7.5, 5, M_PI * 1.15, M_PI * 1.95);
    cairo_stroke(cr);
    // The arrow heads are two closed triangles, filled together, placed at the left and right gaps
    // between the arcs.
    cairo_move_to(cr, 2, 5);
    cairo_line_to(cr, 6, 5);
    cairo_line_to(cr, 3, 9);
    cairo_close_path(cr);
    cairo_move_to(cr, 16, 10);
    cairo_line_to(cr, 12, 10);
    cairo_line_to(cr, 15, 6);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void DisplayImage(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_rectangle(cr, 2, 1, 14, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.25, 0.55, 0.95);
    cairo_rectangle(cr, 3, 2, 12, 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_rectangle(cr, 8, 11, 2, 2);
    cairo_rectangle(cr, 5, 13, 8, 1);
    cairo_fill(cr);
}

void AboutImage(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
    cairo_arc(cr, 9, 7.5, 7, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    CenteredText(cr, "?", 12, 9, 12, true);
}

void DrawToolImage(cairo_t* cr, int index) {
    switch (index) {
    case 0:
        FolderImage(cr);
        break;
    case 1:
        MachineImage(cr);
        break;
    case 2:
        InitializeImage(cr);
        break;
    case 3:
        DisplayImage(cr);
        break;
    case 4:
        AboutImage(cr);
        break;
    // Indexes 5 to 14 map to colours 0 to 9. A larger TOOL_BAR_IMAGE_COUNT would read past the ten
    // unit colours unless a case is added.
    default:
        // Buttons 6 to 15: a sequin in the colour of unit 1 to 10.
        Sequin(cr, 9, 7.5, 6, UNIT_COLOUR[index - 5], TOOL_BAR_BACKGROUND);
        break;
    }
}

} // namespace

const platform::ViewCanvas& SplashPicture() {
    // The static keeps the canvas for the rest of the program, so the returned reference stays
    // valid.
    static const std::unique_ptr<platform::ViewCanvas> splash = DrawSplash();
    return *splash;
}

std::unique_ptr<platform::ViewCanvas> DrawProgramIcon(int size) {
    auto canvas = std::make_unique<platform::ViewCanvas>(size, size, platform::Rgb{16, 20, 46});
    cairo_t* cr = cairo_create(canvas->Surface());
    // The positions are laid out for 32 pixels and scaled: at size 64 the first sequin has its
    // centre at 24, 24 and radius 20.
    const double s = size / 32.0;
    Sequin(cr, 12 * s, 12 * s, 10 * s, {225, 225, 0}, {16, 20, 46});
    Sequin(cr, 22 * s, 21 * s, 8 * s, {255, 0, 0}, {16, 20, 46});
    Sequin(cr, 9 * s, 25 * s, 5 * s, {0, 225, 255}, {16, 20, 46});
    cairo_destroy(cr);
    cairo_surface_flush(canvas->Surface());
    return canvas;
}

std::unique_ptr<platform::ViewCanvas> DrawToolBarStrip() {
    auto canvas = std::make_unique<platform::ViewCanvas>(TOOL_BUTTON_WIDTH * TOOL_BAR_IMAGE_COUNT,
                                                         TOOL_BUTTON_HEIGHT, TOOL_BAR_BACKGROUND);
    cairo_t* cr = cairo_create(canvas->Surface());
    for (int i = 0; i < TOOL_BAR_IMAGE_COUNT; ++i) {
        // Saves the state for each cell; without the restore, the clips would intersect to nothing
        // and the shifts would add up.
        cairo_save(cr);
        // The clip is set in strip coordinates, before the shift, and stops an image from spilling
        // into its neighbour.
        cairo_rectangle(cr, i * TOOL_BUTTON_WIDTH, 0, TOOL_BUTTON_WIDTH, TOOL_BUTTON_HEIGHT);
        cairo_clip(cr);
        cairo_translate(cr, i * TOOL_BUTTON_WIDTH, 0);
        DrawToolImage(cr, i);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(canvas->Surface());
    return canvas;
}
