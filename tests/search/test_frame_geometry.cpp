#include "app/FrameGeometry.h"

#include <QtTest>

// Needed for the enum to travel through QVariant, which the cursor column and its QFETCH use.
Q_DECLARE_METATYPE(Qt::CursorShape)

class TestFrameGeometry : public QObject
{
    Q_OBJECT

private slots:
    void zones_data();
    void zones();
    void dragStart_data();
    void dragStart();
    void resized_data();
    void resized();
    void maximize_data();
    void maximize();
    void centreAndTitleArea();
};

// Coordinates start at 0, so the last pixel inside is (1047, 635).
static const QSize kWindow(1048, 636);

void TestFrameGeometry::zones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zone");
    QTest::addColumn<Qt::CursorShape>("cursor");
    QTest::newRow("inside") << QPoint(500, 300) << 0 << Qt::ArrowCursor;
    // The border is five pixels deep: x = 4 still belongs to the left edge, while 5 is already
    // inside.
    QTest::newRow("inner edge") << QPoint(5, 5) << 0 << Qt::ArrowCursor;
    QTest::newRow("top-left") << QPoint(0, 0) << 8 << Qt::SizeFDiagCursor;
    QTest::newRow("top") << QPoint(500, 2) << 1 << Qt::SizeVerCursor;
    // The right band starts at 1048 - 5 = 1043, so 1042 is the last x that counts as plain top
    // edge.
    QTest::newRow("top near right") << QPoint(1042, 0) << 1 << Qt::SizeVerCursor;
    QTest::newRow("top-right") << QPoint(1043, 0) << 2 << Qt::SizeBDiagCursor;
    QTest::newRow("left") << QPoint(4, 300) << 7 << Qt::SizeHorCursor;
    QTest::newRow("right") << QPoint(1047, 300) << 3 << Qt::SizeHorCursor;
    QTest::newRow("bottom-left") << QPoint(0, 635) << 6 << Qt::SizeBDiagCursor;
    QTest::newRow("bottom") << QPoint(500, 633) << 5 << Qt::SizeVerCursor;
    QTest::newRow("bottom-right") << QPoint(1047, 635) << 4 << Qt::SizeFDiagCursor;
}

void TestFrameGeometry::zones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, zone);
    QFETCH(Qt::CursorShape, cursor);
    QCOMPARE(FrameGeometry::ZoneAt(pos, kWindow), zone);
    QCOMPARE(FrameGeometry::CursorFor(zone), cursor);
}

void TestFrameGeometry::dragStart_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("drag");
    QTest::newRow("border resizes") << QPoint(2, 300) << int(FrameGeometry::DRAG_RESIZE);
    // This point is also within the title height, so the border has to win over the title strip.
    QTest::newRow("top border resizes") << QPoint(300, 1) << int(FrameGeometry::DRAG_RESIZE);
    QTest::newRow("title strip moves") << QPoint(300, 30) << int(FrameGeometry::DRAG_MOVE);
    // The title height passed to DragAt is 50, so y = 49 is the last row of the strip and 50 is
    // already below it.
    QTest::newRow("below title nothing") << QPoint(300, 50) << int(FrameGeometry::DRAG_NONE);
    QTest::newRow("page nothing") << QPoint(300, 400) << int(FrameGeometry::DRAG_NONE);
}

void TestFrameGeometry::dragStart()
{
    QFETCH(QPoint, press);
    QFETCH(int, drag);
    QCOMPARE(int(FrameGeometry::DragAt(press, kWindow, 50)), drag);
}

void TestFrameGeometry::resized_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("result");
    const QRect r(100, 100, 1200, 700);
    const QRect atMin(100, 100, 1048, 636);
    QTest::newRow("right grows") << 3 << r << QPoint(30, 9) << QRect(100, 100, 1230, 700);
    QTest::newRow("right clamps") << 3 << r << QPoint(-400, 0) << QRect(100, 100, 1048, 700);
    QTest::newRow("bottom-right") << 4 << r << QPoint(10, 20) << QRect(100, 100, 1210, 720);
    QTest::newRow("bottom") << 5 << r << QPoint(10, -20) << QRect(100, 100, 1200, 680);
    QTest::newRow("left grows, right edge fixed") << 7 << r << QPoint(-50, 0) << QRect(50, 100, 1250, 700);
    QTest::newRow("left shrinks") << 7 << r << QPoint(152, 0) << QRect(252, 100, 1048, 700);
    QTest::newRow("left stops at minimum") << 7 << atMin << QPoint(10, 0) << atMin;
    QTest::newRow("top") << 1 << r << QPoint(0, -30) << QRect(100, 70, 1200, 730);
    QTest::newRow("top stops at minimum") << 1 << atMin << QPoint(0, 5) << atMin;
    QTest::newRow("top-right") << 2 << r << QPoint(10, 10) << QRect(100, 110, 1210, 690);
    QTest::newRow("top-left width blocked")
        << 8 << QRect(100, 100, 1048, 700) << QPoint(20, 20) << QRect(100, 120, 1048, 680);
    QTest::newRow("bottom-left") << 6 << r << QPoint(-10, 10) << QRect(90, 100, 1210, 710);
}

void TestFrameGeometry::resized()
{
    QFETCH(int, zone);
    QFETCH(QRect, start);
    QFETCH(QPoint, delta);
    QFETCH(QRect, result);
    QCOMPARE(FrameGeometry::Resized(zone, start, delta, QSize(1048, 636)), result);
}

void TestFrameGeometry::maximize_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("window");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("minimum");
    const QRect a(0, 0, 1280, 770), b(1280, 0, 1920, 1050);
    QTest::newRow("one screen") << QList<QRect>{a} << 0 << 0 << a << QSize(768, 462);
    QTest::newRow("two, on screen 0") << QList<QRect>{a, b} << 0 << 0 << a << QSize(768, 462);
    QTest::newRow("two, on screen 1") << QList<QRect>{a, b} << 0 << 1 << b << QSize(640, 385);
    QTest::newRow("odd size truncates")
        << QList<QRect>{QRect(0, 0, 1001, 777)} << 0 << 0 << QRect(0, 0, 1001, 777) << QSize(600, 466);
    QTest::newRow("primary second") << QList<QRect>{b, a} << 1 << 0 << a << QSize(768, 462);
}

void TestFrameGeometry::maximize()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(int, primary);
    QFETCH(int, window);
    QFETCH(QRect, geometry);
    QFETCH(QSize, minimum);
    const FrameGeometry::MaximizeTarget t = FrameGeometry::Maximize(screens, primary, window);
    QCOMPARE(t.geometry, geometry);
    QCOMPARE(t.minimum, minimum);
}

void TestFrameGeometry::centreAndTitleArea()
{
    // Centred on the whole desktop, not on the window's screen.
    QCOMPARE(FrameGeometry::CentreOnDesktop(QSize(3200, 1050), QSize(1048, 636)), QPoint(1076, 207));
    // A window larger than the desktop gets a negative origin and overhangs equally on both sides:
    // (1000 - 1048) / 2 = -24 and (600 - 636) / 2 = -18.
    QCOMPARE(FrameGeometry::CentreOnDesktop(QSize(1000, 600), QSize(1048, 636)), QPoint(-24, -18));
    // The left, top and right margins are left out of the double-click area, but the bottom has no
    // margin: y = 49 still counts.
    const QRect title(0, 0, 1048, 50);
    QVERIFY(!FrameGeometry::InTitleDoubleClickArea(QPoint(3, 20), title));
    QVERIFY(FrameGeometry::InTitleDoubleClickArea(QPoint(6, 20), title));
    QVERIFY(!FrameGeometry::InTitleDoubleClickArea(QPoint(500, 2), title));
    QVERIFY(FrameGeometry::InTitleDoubleClickArea(QPoint(500, 49), title));
    QVERIFY(!FrameGeometry::InTitleDoubleClickArea(QPoint(1045, 20), title));
    QVERIFY(!FrameGeometry::InTitleDoubleClickArea(QPoint(500, 60), title));
}

QTEST_GUILESS_MAIN(TestFrameGeometry)
#include "test_frame_geometry.moc"
