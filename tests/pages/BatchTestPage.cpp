#include "tests/pages/BatchTestPage.h"

#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BatchTestPage::BatchTestPage(int pageMode, QWidget* parent) : BatchPage(pageMode, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* view = new CheckBoxTableView(this);
    layout->addWidget(view);
    field = new QLineEdit(this);
    layout->addWidget(field);
    button = new QPushButton(this);
    layout->addWidget(button);
    SetUpTable(view);
    Retranslate();
}

void BatchTestPage::CheckAll()
{
    // Row by row, as the user checks them (the header follows).
    TableViewSortProxy* proxy = m_pModel->GetSortProxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        m_pModel->SetCheckState(proxy->index(row, 0), Qt::Checked);
    m_pModel->UpdateCheckedList();
}

void BatchTestPage::ReloadDevices()
{
    ++reloads;
    BatchPage::ReloadDevices();
}

void BatchTestPage::GetCredentials(QString& u, QString& p) const
{
    u = user;
    p = password;
}

bool BatchTestPage::CheckOwnInputs(const QList<DeviceInfo*>&)
{
    if (ownCheckPasses)
        return true;
    Refuse(227, field);
    return false;
}

void BatchTestPage::WriteArguments(DeviceInfo* device, int position, const QString& u, const QString& p)
{
    BatchPage::WriteArguments(device, position, u, p);
    argumentPositions << position;
}

void BatchTestPage::EnablePageControls(bool on)
{
    button->setEnabled(on);
}

void BatchTestPage::OnBatchEnded()
{
    ++ended;
}

void BatchTestPage::Retranslate()
{
    BatchPage::Retranslate();
    ++retranslated;
}
