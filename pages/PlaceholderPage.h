#pragma once

#include "pages/DevicePage.h"

#include <QString>

class QLabel;

// Stands in the page stack for a page that is not built yet: shows the page's name and
// takes the calls every device page gets from the main window and the search page, doing
// nothing with them.
class PlaceholderPage : public DevicePage
{
    Q_OBJECT

public:
    // objectName: the page class it stands for; captionTextId: the text of its tab.
    PlaceholderPage(const QString& objectName, int captionTextId, QWidget* parent = nullptr);
    ~PlaceholderPage() override;

    int CaptionTextId() const { return m_nCaptionTextId; }
    QString Caption() const;

    void SetToolBar(ToolBarFrame* toolBar) override;
    void ReloadDevices() override;
    void SetFilterColumn(int kind) override;
    void SetFilterText(const QString& text) override;

protected:
    void customEvent(QEvent* event) override;

private:
    void Retranslate();

    int m_nCaptionTextId;
    QLabel* m_pLabelName = nullptr;
};
