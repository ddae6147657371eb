#pragma once

#include <QDialog>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class HoverButton;

// The frameless popup of the hover tab: one checkable button per page it stands for.
class HoverDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HoverDialog(HoverButton* parent);
    ~HoverDialog() override;

    // 0, 1 or 2 for the checked button, -1 when none is checked.
    int GetCheckedIndex() const;
    void CheckButton(int index);
    void ResetButtons();
    void Retranslate();

signals:
    void HoverFirstRequest();
    void HoverSecondRequest();
    void HoverThirdRequest();
    void ClickedAnyBtn(bool chosen);

protected:
    void leaveEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    QHBoxLayout* m_pLayout = nullptr;
    QPushButton* m_pBtnFirst = nullptr;
    QPushButton* m_pBtnSecond = nullptr;
    QPushButton* m_pBtnThird = nullptr;
    QButtonGroup* m_pGroup = nullptr;
};
