#include "app/MainFrame.h"

#include "app/ShellEdition.h"
#include "app/TitleBarFrame.h"
#include "app/core/LKAppSetting.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
constexpr int kEdgeMargin = 5;
}

MainFrame::MainFrame(QWidget* parent) : QFrame(parent)
{
    setMouseTracking(true);
    setMinimumSize(1048, 636);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    m_penBorder.setColor(QColor(134, 134, 134));

    CreateWidgets();
    const int edition = LKAppSetting::Instance()->m_nCompany;
    if (edition == 20 || edition == 40)
        ToggleMaximize();

    auto* body = new QVBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(10, 0, 10, 10);
    body->addWidget(m_pStack);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pTitleBar);
    outer->addLayout(body);

    ConnectSignals();
    Retranslate();
}

MainFrame::~MainFrame()
{
    LKAppSetting::Instance()->RemoveReceiver(this);
}

void MainFrame::CreateWidgets()
{
    m_pTitleBar = new TitleBarFrame(this, true);
    m_pTitleBar->setFixedHeight(ShellEdition::MainTitleBarHeight(LKAppSetting::Instance()->m_nCompany));
    m_pStack = new QStackedWidget(this);
}

void MainFrame::ConnectSignals()
{
    connect(this, &MainFrame::Doubleclicked, m_pTitleBar, &TitleBarFrame::RestoreOrMax);
    connect(m_pTitleBar, &TitleBarFrame::CloseRequest, this, &MainFrame::OnCloseReponse);
    connect(m_pTitleBar, &TitleBarFrame::MinReqest, this, &MainFrame::OnMinResponse);
    connect(m_pTitleBar, &TitleBarFrame::Restore, this, &MainFrame::OnRestoreResponse);
}

void MainFrame::Retranslate()
{
    // Runs at construction and again after each language or protocol event, so the registration is
    // repeated each time along with the title.
    LKAppSetting::Instance()->AddReceiver(this);
    setWindowTitle(GetLangText(0));
}

void MainFrame::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}

void MainFrame::OnCloseReponse(int)
{
    close();
}

void MainFrame::OnMinResponse()
{
    showMinimized();
}

void MainFrame::OnRestoreResponse()
{
    ToggleMaximize();
}

void MainFrame::ToggleMaximize()
{
    m_bMaximized = !m_bMaximized;
    if (!m_bMaximized)
    {
        setGeometry(m_rectNormal);
        const QRect desktop = QApplication::desktop()->geometry();
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
        return;
    }

    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    const int screenIndex = QApplication::desktop()->screenNumber(this);
    const bool onPrimary = screens.size() == 1 || (screens.size() > 1 && screenIndex == 0);
    QScreen* target =
        onPrimary || screenIndex < 0 || screenIndex >= screens.size() ? primary : screens[screenIndex];
    const QRect available = target->availableGeometry();
    const QRect primaryAvailable = primary->availableGeometry();
    if (maximumSize() != available.size())
        setMaximumSize(available.size());
    const double share = onPrimary ? 0.6 : 0.5;
    setMinimumSize(int(primaryAvailable.width() * share), int(primaryAvailable.height() * share));
    m_rectNormal = geometry();
    setGeometry(available);
}

bool MainFrame::InTitleStrip(const QPoint& pos) const
{
    const QRect inner = rect().adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin);
    return inner.contains(pos) && pos.y() < m_pTitleBar->geometry().bottom();
}

void MainFrame::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = true;
    m_ptPress = event->pos();
    QFrame::mousePressEvent(event);
}

void MainFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bMoving)
    {
        move(event->globalPos() - m_ptPress);
    }
    else if (m_bPressed && InTitleStrip(m_ptPress))
    {
        m_bMoving = true;
    }
    QFrame::mouseMoveEvent(event);
}

void MainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPressed = false;
    m_bMoving = false;
    QFrame::mouseReleaseEvent(event);
}

void MainFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QRect strip = m_pTitleBar->geometry().adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, 0);
    if (event->button() == Qt::LeftButton && strip.contains(event->pos()))
    {
        const int edition = LKAppSetting::Instance()->m_nCompany;
        if (edition == 20 || edition == 34 || edition == 42 || edition == 53)
            emit Doubleclicked();
        ToggleMaximize();
    }
    QFrame::mouseDoubleClickEvent(event);
}

void MainFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_penBorder);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void MainFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (m_bFirstShow)
    {
        m_bFirstShow = false;
        ToggleMaximize();
    }
}
