#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <Qt>

// Geometry rules of the frameless main window: which edge the pointer is on, what a drag
// from it does, and where maximising and restoring put the window. Plain functions so the
// rules can be checked without a window system.
class FrameGeometry
{
public:
    static constexpr int kEdgeMargin = 5;

    enum Zone
    {
        ZONE_NONE = 0,
        ZONE_TOP = 1,
        ZONE_TOP_RIGHT = 2,
        ZONE_RIGHT = 3,
        ZONE_BOTTOM_RIGHT = 4,
        ZONE_BOTTOM = 5,
        ZONE_BOTTOM_LEFT = 6,
        ZONE_LEFT = 7,
        ZONE_TOP_LEFT = 8,
    };

    enum Drag
    {
        DRAG_NONE,
        DRAG_MOVE,
        DRAG_RESIZE,
    };

    // The window's rectangle shrunk by the edge margin on each side contains pos.
    static bool InInner(const QPoint& pos, const QSize& window);
    // The resize zone under pos (window coordinates); ZONE_NONE inside the inner rectangle.
    static int ZoneAt(const QPoint& pos, const QSize& window);
    static Qt::CursorShape CursorFor(int zone);
    // What the first move after a press starts: a resize on an edge, a move in the top
    // strip down to the title bar's bottom, nothing elsewhere.
    static Drag DragAt(const QPoint& pressPos, const QSize& window, int titleBarBottom);

    // The geometry a resize from zone gives: start is the geometry when the resize began,
    // delta the pointer's travel since the press. Edges opposite the dragged ones stay put;
    // a left or top edge moves only while the size stays at or above the minimum.
    static QRect Resized(int zone, const QRect& start, const QPoint& delta, const QSize& minimum);

    struct MaximizeTarget
    {
        QRect geometry; // the available geometry to fill
        QSize minimum;  // the window's new minimum size
    };
    // available: the screens' available geometries by screen number; primary: the primary
    // screen's number; windowScreen: the number of the screen that holds the window.
    static MaximizeTarget Maximize(const QList<QRect>& available, int primary, int windowScreen);

    // Top-left corner that centres a window on the whole desktop.
    static QPoint CentreOnDesktop(const QSize& desktop, const QSize& window);

    // The title bar's rectangle shrunk at left, top and right, where a double click toggles.
    static bool InTitleDoubleClickArea(const QPoint& pos, const QRect& titleBar);
};
