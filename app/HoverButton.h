#pragma once

#include <QPushButton>

class HoverDialog;

// A page tab that stands for three pages: while it is the checked tab and the pointer rests
// on it, a small popup under it offers the configuration, stream and OSD pages.
class HoverButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    // The popup's checked entry (0-2, -1 none) while the button is checked and enabled, else 0.
    int GetCheckedIndex() const;
    // Checks the popup's first entry when the button is checked and enabled.
    void CheckFirstEntry();
    // Unchecks every entry of the popup.
    void ResetMenu();
    // Shows the popup centred under the button when the button is checked and enabled.
    void ShowMenu();

    HoverDialog* GetDialog() const { return m_pDialog; }

signals:
    void ClickHoverFirstRequest();
    void ClickHoverSecondRequest();
    void ClickHoverThirdRequest();
    void HoverHasClickedBtn(bool chosen);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HoverDialog* m_pDialog = nullptr;
};
