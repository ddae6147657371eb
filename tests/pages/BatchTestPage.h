#pragma once

#include "pages/BatchPage.h"

#include <QString>

class CheckBoxTableView;
class QLineEdit;
class QPushButton;

// A page on the common batch road with one action button, credential values and one own
// check, as the later pages have them.
class BatchTestPage : public BatchPage
{
    Q_OBJECT

public:
    explicit BatchTestPage(int pageMode, QWidget* parent = nullptr);

    CheckBoxTableModel* Model() const { return m_pModel; }
    CheckBoxTableView* View() const { return m_pView; }
    void CheckAll();
    void ReloadDevices() override;
    int reloads = 0;

    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");
    bool ownCheckPasses = true;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    int ended = 0;
    int retranslated = 0;
    QList<int> argumentPositions;

protected:
    void GetCredentials(QString& u, QString& p) const override;
    bool CheckOwnInputs(const QList<DeviceInfo*>& devices) override;
    void WriteArguments(DeviceInfo* device, int position, const QString& u, const QString& p) override;
    void EnablePageControls(bool on) override;
    void OnBatchEnded() override;
    void Retranslate() override;
};
