// A window that shows a ViewCanvas. A paint the toolkit asks for (the window
// was uncovered, resized or invalidated) first fills the area to be painted
// with the window colour and lets the owner draw (OnDraw), as a classic paint
// does; a Present only copies the image, so that what was drawn into it
// straight away (sequin marks during a run) reaches the screen unchanged.
#pragma once

#include "DrawingContext.h"
#include "ViewCanvas.h"

#include <wx/window.h>

namespace platform {

class CanvasWindow : public wxWindow {
public:
    CanvasWindow(wxWindow* parent, wxWindowID id);

    ViewCanvas& Canvas() { return m_canvas; }
    const ViewCanvas& Canvas() const { return m_canvas; }

    // Copies the image to the screen at the next paint, without OnDraw.
    void Present();
    // The whole view counts as uncovered: the next paint runs OnDraw.
    void InvalidateView();
    // While held, every paint only copies the image (window snapshots).
    void HoldContents(bool hold) { m_holdContents = hold; }

    // What a paint of the given area does to the image: fill with the window
    // colour, then OnDraw on a context clipped to the area. The paint handler
    // uses it; tests call it to paint without waiting for the toolkit.
    void PaintContents(int x, int y, int width, int height);
    void PaintContents();

    // The colour the toolkit fills a window with before it paints.
    static Rgb WindowColour();

protected:
    // Draws on the paint context (pixel mapping, clipped to the painted area).
    virtual void OnDraw(DrawingContext& paintContext) = 0;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    ViewCanvas m_canvas;
    bool m_presentPending = false;
    bool m_holdContents = false;
};

} // namespace platform
