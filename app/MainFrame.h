#pragma once

#include <QFrame>
#include <QPen>
#include <QPoint>
#include <QRect>

class QEvent;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QStackedWidget;
class TitleBarFrame;

// The one top-level window: frameless, its own title bar above the page stack.
class MainFrame : public QFrame
{
    Q_OBJECT

public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    TitleBarFrame* TitleBar() const { return m_pTitleBar; }
    QStackedWidget* Stack() const { return m_pStack; }
    bool IsMaximized() const { return m_bMaximized; }

    void ToggleMaximize();

signals:
    void Doubleclicked();

public slots:
    void OnCloseReponse(int code);
    void OnMinResponse();
    void OnRestoreResponse();

protected:
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateWidgets();
    void ConnectSignals();
    void Retranslate();
    bool InTitleStrip(const QPoint& pos) const;

    TitleBarFrame* m_pTitleBar = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPen m_penBorder;
    bool m_bMaximized = false;
    QRect m_rectNormal;
    bool m_bFirstShow = true;
    bool m_bPressed = false;
    bool m_bMoving = false;
    QPoint m_ptPress;
};
