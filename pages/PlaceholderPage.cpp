#include "pages/PlaceholderPage.h"

#include "core/LKAppSetting.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& objectName, int captionTextId, QWidget* parent)
    : DevicePage(parent), m_nCaptionTextId(captionTextId)
{
    setObjectName(objectName);
    m_pLabelName = new QLabel(this);
    m_pLabelName->setObjectName(QStringLiteral("PlaceholderName"));
    m_pLabelName->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLabelName);
    Retranslate();
}

PlaceholderPage::~PlaceholderPage()
{
    // Unregisters the page so that the settings object keeps no pointer to it after destruction.
    LKAppSetting::Instance()->RemoveReceiver(this);
}

QString PlaceholderPage::Caption() const
{
    return m_pLabelName->text();
}

void PlaceholderPage::SetToolBar(ToolBarFrame*) {}

void PlaceholderPage::ReloadDevices() {}

void PlaceholderPage::SetFilterColumn(int) {}

void PlaceholderPage::SetFilterText(const QString&) {}

void PlaceholderPage::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}

void PlaceholderPage::Retranslate()
{
    LKAppSetting::Instance()->AddReceiver(this);
    // The tab's caption names the page; the class name shows when the text is missing.
    const QString caption = GetLangText(m_nCaptionTextId);
    m_pLabelName->setText(caption.isEmpty() ? objectName() : caption);
}
