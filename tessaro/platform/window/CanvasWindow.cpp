/*
 * Keeps a window's picture in an off-screen canvas and copies it to the screen in the paint
 * handler. Present, PresentArea, InvalidateView and DoEnable only set flags and, apart from
 * DoEnable, ask for a repaint; OnPaint reads the flags, draws through PaintContents if needed,
 * clears them and copies. Drawing straight on the canvas therefore shows up only after a paint.
 */
#include "platform/window/CanvasWindow.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <vector>

namespace platform {

CanvasWindow::CanvasWindow(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    // Tells the toolkit that the paint handler covers the whole background, so it need not erase
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize size = GetClientSize();
    m_canvas.Resize(size.GetWidth(), size.GetHeight(), WindowColour());
    Bind(wxEVT_PAINT, &CanvasWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &CanvasWindow::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CanvasWindow::OnEraseBackground, this);
}

Rgb CanvasWindow::WindowColour() {
    const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    return Rgb{colour.Red(), colour.Green(), colour.Blue()};
}

void CanvasWindow::Present() {
    m_presentPending = true;
    Refresh(false);
}

void CanvasWindow::PresentArea(int x, int y, int width, int height) {
    // In a view of 100 x 80, the area (90, 70, 20, 20) shrinks to 10 x 10. An area wholly outside
    // returns early and leaves the flags alone.
    const wxRect area =
        wxRect(x, y, width, height).Intersect(wxRect(0, 0, m_canvas.Width(), m_canvas.Height()));
    if (area.IsEmpty())
        return;
    m_presentPending = true;
    RefreshRect(area, false);
}

void CanvasWindow::InvalidateView() {
    // A Present still waiting must not be what the next paint goes by.
    m_presentPending = false;
    m_invalidated = true;
    Refresh(false);
}

void CanvasWindow::DoEnable(bool enable) {
    wxWindow::DoEnable(enable);
    // Set after the base call and without a Refresh, as the toolkit repaints by itself. An
    // invalidated view still gets its contents drawn, since OnPaint tests that flag first.
    m_presentPending = true;
}

void CanvasWindow::PaintContents(int x, int y, int width, int height) {
    m_canvas.FillRect(x, y, width, height, WindowColour());
    DrawingContext paintContext(m_canvas);
    paintContext.ClipToDeviceRect(x, y, width, height);
    OnDraw(paintContext);
}

void CanvasWindow::PaintContents() {
    PaintContents(0, 0, m_canvas.Width(), m_canvas.Height());
}

void CanvasWindow::OnSize(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    // A size event without a change of client size must not erase the image.
    if (size.GetWidth() != m_canvas.Width() || size.GetHeight() != m_canvas.Height()) {
        m_canvas.Resize(size.GetWidth(), size.GetHeight(), WindowColour());
        m_invalidated = true;
        ++m_resizeCount;
    }
    // Lets the toolkit's own size handling run as well.
    event.Skip();
}

void CanvasWindow::OnPaint(wxPaintEvent&) {
    // Needed in every paint handler, even if nothing were drawn: without it some platforms keep
    // sending paint events.
    wxPaintDC dc(this);
    ++m_paintCount;
    // Holding overrides everything, then comes invalidation; a pending Present only stops the
    // repaint that ContentsFollowEveryPaint would cause.
    const bool repaintContents =
        !m_holdContents && (m_invalidated || (!m_presentPending && ContentsFollowEveryPaint()));
    bool showWholeImage = false;
    if (repaintContents) {
        const wxRect box = GetUpdateRegion().GetBox();
        PaintContents(box.x, box.y, box.width, box.height);
        // OnDraw may draw on the whole view (as a window's own drawing
        // context does), while this paint reaches the screen only in its area.
        showWholeImage = box != wxRect(0, 0, m_canvas.Width(), m_canvas.Height());
    }
    // Cleared before the Present below, which sets the pending flag again; the other way round it
    // would be lost. The paint that follows then only copies, so this does not repeat without end.
    m_presentPending = false;
    m_invalidated = false;
    if (showWholeImage)
        Present();

    // Completes any drawing cairo still has pending before the surface is read.
    cairo_surface_flush(m_canvas.Surface());
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc != nullptr ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (cr != nullptr) {
        cairo_save(cr);
        cairo_set_source_surface(cr, m_canvas.Surface(), 0, 0);
        // SOURCE replaces what is on the screen instead of blending with it; the save and restore
        // keep that setting from the toolkit's context.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    // No native cairo context: go through a toolkit image.
    const int width = m_canvas.Width();
    const int height = m_canvas.Height();
    if (width <= 0 || height <= 0)
        return;
    wxImage image(width, height, false);
    // The buffer holds three bytes per pixel, row by row from the top, so the loop order must stay
    // y outside, x inside.
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = m_canvas.Pixel(x, y);
            *rgb++ = p.r;
            *rgb++ = p.g;
            *rgb++ = p.b;
        }
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

} // namespace platform
