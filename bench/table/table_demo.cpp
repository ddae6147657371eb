// Shows the tool bar over a search table of 50 devices with the program's style sheet, so that
// the table's look can be checked on a real display. Arguments: edition code, seconds to stay,
// and "hover" to open the hover tab's menu (edition 33).
#include "app/HoverButton.h"
#include "app/ToolBarFrame.h"
#include "core/LKAppSetting.h"
#include "devicetable/CheckBoxTableView.h"
#include "devicetable/core/CheckBoxTableModel.h"
#include "devicetable/core/TableViewSortProxy.h"
#include "engine/DeviceInfo.h"
#include "tests/devicetable/TestDevices.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int edition = argc > 1 ? atoi(argv[1]) : 0;
    const int seconds = argc > 2 ? atoi(argv[2]) : 0;
    QFile qss(QStringLiteral(":/qss/Resource/ViruroVazivi.qss"));
    if (qss.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    app.setFont(QFont(QStringLiteral("Arial")));
    CreateLanguageTable(QStringLiteral(TELVO_SOURCE_DIR "/Language/ENU.xml"));
    LKAppSetting::Instance()->m_nCompany = edition;

    QFrame window;
    window.setObjectName(QStringLiteral("MainFrame"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->setSpacing(0);
    auto* toolBar = new ToolBarFrame(&window);
    layout->addWidget(toolBar);
    auto* view = new CheckBoxTableView(&window);
    auto* model = new CheckBoxTableModel(view, PAGE_SEARCH, 0);
    const bool https = edition == 20 || edition == 42;
    if (https)
        view->SetCheckModelWithHttps(model->GetSortProxy(), 0, 2);
    else
        view->SetCheckModel(model->GetSortProxy(), 0);
    layout->addWidget(view);

    TestDevices devices;
    QList<DeviceInfo*> list;
    for (int n = 0; n < 50; ++n)
    {
        TestDevices::Spec spec;
        spec.ip = QStringLiteral("192.168.1.%1").arg((n * 37) % 250 + 2);
        spec.name = n % 3 ? QStringLiteral("Cam-%1").arg(n) : QStringLiteral("Door-%1").arg(n);
        spec.channels = n % 7 == 0 ? 4 : 1;
        spec.activated = n % 5 != 0;
        DeviceInfo* device = devices.Add(spec);
        device->SetSlotStatus(10, n % 4 == 0 ? 5 : -1);
        list.append(device);
    }
    model->SetDeviceList(list);
    view->sortByColumn(1, Qt::AscendingOrder);
    for (int row = 1; row < 6; ++row)
        model->SetCheckState(view->model()->index(row, 0), Qt::Checked);
    model->UpdateCheckedList();
    model->SetHoverRow(model->RowOf(list.at(10)));

    window.resize(1260, 700);
    window.show();
    if (argc > 3 && QByteArray(argv[3]) == "hover")
    {
        toolBar->GetHoverButton()->setChecked(true);
        QTimer::singleShot(500, toolBar, &ToolBarFrame::ShowExtraButton);
    }
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
