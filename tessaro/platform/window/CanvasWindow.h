// A window that shows a ViewCanvas. A paint of the contents fills the area to
// be painted with the window colour and lets the owner draw (OnDraw), as a
// classic paint does; a Present only copies the image, so that what was drawn
// into it straight away (sequin marks during a run) reaches the screen
// unchanged.
//
// The toolkit repaints a window for reasons of its own as well (enabling or
// disabling it or its frame redraws everything), which cannot be told apart
// from an uncovered window. So a toolkit paint repaints the contents only
// after InvalidateView, a size change, or while the owner says its contents
// follow every paint (ContentsFollowEveryPaint); otherwise it shows the image.
#pragma once

#include "platform/canvas/DrawingContext.h"
#include "platform/canvas/ViewCanvas.h"

#include <wx/window.h>

namespace platform {

class CanvasWindow : public wxWindow {
public:
    CanvasWindow(wxWindow* parent, wxWindowID id);

    ViewCanvas& Canvas() { return m_canvas; }
    const ViewCanvas& Canvas() const { return m_canvas; }

    // Copies the image to the screen at the next paint, without OnDraw.
    void Present();
    // The same for one rectangle of pixels (clipped to the view): only that
    // part of the screen is copied again.
    void PresentArea(int x, int y, int width, int height);
    // The whole view counts as uncovered: the next paint runs OnDraw.
    void InvalidateView();
    // While held, every paint only copies the image (window snapshots).
    void HoldContents(bool hold) { m_holdContents = hold; }

    // What a paint of the given area does to the image: fill with the window
    // colour, then OnDraw on a context clipped to the area. The paint handler
    // uses it; tests call it to paint without waiting for the toolkit.
    void PaintContents(int x, int y, int width, int height);
    void PaintContents();

    // Paint events handled so far, whatever they drew: what a test waits for
    // instead of sleeping until the toolkit has repainted.
    int PaintCount() const { return m_paintCount; }
    // Times the image was resized to a new client size (which erases it).
    int ResizeCount() const { return m_resizeCount; }

    // The colour the toolkit fills a window with before it paints.
    static Rgb WindowColour();

protected:
    // Draws on the paint context (pixel mapping, clipped to the painted area).
    virtual void OnDraw(DrawingContext& paintContext) = 0;

    // True: every toolkit paint repaints the contents.
    virtual bool ContentsFollowEveryPaint() const { return true; }

    // Enabling or disabling the window (or a parent) makes the toolkit redraw
    // it in its new look; that redraw only shows the image again.
    void DoEnable(bool enable) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    ViewCanvas m_canvas;
    bool m_presentPending = false;
    bool m_invalidated = true;
    bool m_holdContents = false;
    int m_paintCount = 0;
    int m_resizeCount = 0;
};

} // namespace platform
