#include "app/FrameGeometry.h"

bool FrameGeometry::InInner(const QPoint& pos, const QSize& window)
{
    return QRect(QPoint(0, 0), window)
        .adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin)
        .contains(pos);
}

int FrameGeometry::ZoneAt(const QPoint& pos, const QSize& window)
{
    if (InInner(pos, window))
        return ZONE_NONE;
    const int x = pos.x();
    const int y = pos.y();
    const int w = window.width();
    const int h = window.height();
    if (y <= kEdgeMargin)
    {
        if (x <= kEdgeMargin)
            return ZONE_TOP_LEFT;
        return x < w - kEdgeMargin ? ZONE_TOP : ZONE_TOP_RIGHT;
    }
    if (y < h - kEdgeMargin)
        return x < kEdgeMargin + 1 ? ZONE_LEFT : ZONE_RIGHT;
    if (x <= kEdgeMargin)
        return ZONE_BOTTOM_LEFT;
    return x < w - kEdgeMargin ? ZONE_BOTTOM : ZONE_BOTTOM_RIGHT;
}

Qt::CursorShape FrameGeometry::CursorFor(int zone)
{
    switch (zone)
    {
    case ZONE_TOP:
    case ZONE_BOTTOM:
        return Qt::SizeVerCursor;
    case ZONE_LEFT:
    case ZONE_RIGHT:
        return Qt::SizeHorCursor;
    case ZONE_TOP_LEFT:
    case ZONE_BOTTOM_RIGHT:
        return Qt::SizeFDiagCursor;
    case ZONE_TOP_RIGHT:
    case ZONE_BOTTOM_LEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

FrameGeometry::Drag FrameGeometry::DragAt(const QPoint& pressPos, const QSize& window, int titleBarBottom)
{
    if (!InInner(pressPos, window))
        return DRAG_RESIZE;
    return pressPos.y() < titleBarBottom ? DRAG_MOVE : DRAG_NONE;
}

QRect FrameGeometry::Resized(int zone, const QRect& start, const QPoint& delta, const QSize& minimum)
{
    QRect r = start;
    const int dx = delta.x();
    const int dy = delta.y();
    const bool left = zone == ZONE_LEFT || zone == ZONE_TOP_LEFT || zone == ZONE_BOTTOM_LEFT;
    const bool right = zone == ZONE_RIGHT || zone == ZONE_TOP_RIGHT || zone == ZONE_BOTTOM_RIGHT;
    const bool top = zone == ZONE_TOP || zone == ZONE_TOP_LEFT || zone == ZONE_TOP_RIGHT;
    const bool bottom = zone == ZONE_BOTTOM || zone == ZONE_BOTTOM_LEFT || zone == ZONE_BOTTOM_RIGHT;

    if (right)
        r.setWidth(qMax(minimum.width(), start.width() + dx));
    if (bottom)
        r.setHeight(qMax(minimum.height(), start.height() + dy));
    // Through the left or top edge the far edge must not move, so a change that would go
    // below the minimum is not made at all.
    if (left && start.width() - dx >= minimum.width())
        r.setLeft(start.left() + dx);
    if (top && start.height() - dy >= minimum.height())
        r.setTop(start.top() + dy);
    return r;
}

FrameGeometry::MaximizeTarget FrameGeometry::Maximize(const QList<QRect>& available, int primaryScreen,
                                                      int windowScreen)
{
    MaximizeTarget target;
    if (available.isEmpty())
        return target;
    if (primaryScreen < 0 || primaryScreen >= available.size())
        primaryScreen = 0;
    const QRect primary = available.at(primaryScreen);
    const bool onPrimary = available.size() == 1 || windowScreen <= 0 || windowScreen >= available.size();
    // Whole-pixel products of the primary screen's available size.
    if (onPrimary)
    {
        target.geometry = primary;
        target.minimum = QSize(primary.width() * 6 / 10, primary.height() * 6 / 10);
    }
    else
    {
        target.geometry = available.at(windowScreen);
        target.minimum = QSize(primary.width() / 2, primary.height() / 2);
    }
    return target;
}

QPoint FrameGeometry::CentreOnDesktop(const QSize& desktop, const QSize& window)
{
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2);
}

bool FrameGeometry::InTitleDoubleClickArea(const QPoint& pos, const QRect& titleBar)
{
    return titleBar.adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, 0).contains(pos);
}
