#include "tests/pages/RecordingPage.h"

#include "engine/DeviceInfoMng.h"

#include <QSlider>
#include <QVBoxLayout>

RecordingPage::RecordingPage(int index, QWidget* parent) : DevicePage(parent), m_nIndex(index)
{
    setObjectName(QStringLiteral("RecordingPage%1").arg(index));
    auto* layout = new QVBoxLayout(this);
    for (QSlider*& slider : m_pSliders)
    {
        slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 100);
        layout->addWidget(slider);
    }
}

int RecordingPage::Count(const QString& name) const
{
    int n = 0;
    for (const QString& call : m_calls)
        n += call == name || call.startsWith(name + QLatin1Char(' '));
    return n;
}

void RecordingPage::SetToolBar(ToolBarFrame* toolBar)
{
    m_calls << QStringLiteral("SetToolBar");
    m_pToolBar = toolBar;
}

void RecordingPage::ReloadDevices()
{
    m_calls << QStringLiteral("ReloadDevices");
    m_reloaded = DeviceInfoMng::Instance()->GetDevices();
}

void RecordingPage::SetFilterColumn(int kind)
{
    m_calls << QStringLiteral("SetFilterColumn %1").arg(kind);
}

void RecordingPage::SetFilterText(const QString& text)
{
    m_calls << QStringLiteral("SetFilterText %1").arg(text);
}

void RecordingPage::IsLoginFrame()
{
    m_calls << QStringLiteral("IsLoginFrame");
}

void RecordingPage::SetDevice(DeviceInfo* device)
{
    m_calls << QStringLiteral("SetDevice");
    m_pDevice = device;
}

void RecordingPage::SetUserPassword(const QString& user, const QString& password)
{
    m_calls << QStringLiteral("SetUserPassword %1/%2").arg(user, password);
}

QAbstractSlider* RecordingPage::GetSliderX() const
{
    return m_pSliders[0];
}

QAbstractSlider* RecordingPage::GetSliderY() const
{
    return m_pSliders[1];
}

QAbstractSlider* RecordingPage::GetSliderDateX() const
{
    return m_pSliders[2];
}

QAbstractSlider* RecordingPage::GetSliderDateY() const
{
    return m_pSliders[3];
}
