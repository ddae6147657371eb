#include "pages/search/SearchFrameUi.h"

#include "app/LineEdit.h"
#include "devicetable/CheckBoxTableView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("SearchFrame", text);
}

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text, Qt::Alignment align)
{
    auto* label = Named(new QLabel(Tr(text), parent), name);
    label->setAlignment(align);
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, int width)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setFixedSize(width, 25);
    return edit;
}

void AddTablePage(QStackedWidget* stack, CheckBoxTableView* view, const char* name)
{
    auto* page = Named(new QWidget(stack), name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    stack->addWidget(page);
}

} // namespace

void Ui_SearchFrame::setupUi(QFrame* page)
{
    page->setObjectName(QStringLiteral("SearchFrame"));
    page->resize(925, 466);
    page->setFrameShape(QFrame::StyledPanel);
    page->setFrameShadow(QFrame::Raised);
    page->setWindowTitle(Tr("Frame"));

    m_pHBoxLayout = Named(new QVBoxLayout(page), "m_pHBoxLayout");
    m_pHBoxLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = Named(new QStackedWidget(page), "stackedWidget");
    m_pNormalView = Named(new CheckBoxTableView(stackedWidget), "m_pNormalView");
    m_pOnvifView = Named(new CheckBoxTableView(stackedWidget), "m_pOnvifView");
    AddTablePage(stackedWidget, m_pNormalView, "page");
    AddTablePage(stackedWidget, m_pOnvifView, "page_2");
    m_pHBoxLayout->addWidget(stackedWidget);

    SearchFrameBottom = Named(new QFrame(page), "SearchFrameBottom");
    auto* bottom = new QHBoxLayout(SearchFrameBottom);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_pGroupUserInfo = Named(new QGroupBox(Tr("GroupBox"), SearchFrameBottom), "m_pGroupUserInfo");
    m_pLabelUserName = Caption(m_pGroupUserInfo, "m_pLabelUserName", "UserName", right);
    m_pLabelPassword = Caption(m_pGroupUserInfo, "m_pLabelPassword", "Password", right);
    m_pEditUserName = Named(new LineEdit(m_pGroupUserInfo, 16), "m_pEditUserName");
    m_pEditUserName->setFixedSize(60, 25);
    m_pEditPassword = Named(new LineEdit(m_pGroupUserInfo, 16), "m_pEditPassword");
    m_pEditPassword->setFixedSize(60, 25);
    m_pEditPassword->setEchoMode(QLineEdit::Password);

    m_pGroupDevInfo = Named(new QGroupBox(Tr("GroupBox"), SearchFrameBottom), "m_pGroupDevInfo");
    QWidget* dev = m_pGroupDevInfo;
    m_pLableIP = Caption(dev, "m_pLableIP", "IP", Qt::AlignCenter);
    m_pEditIP = Edit(dev, "m_pEditIP", 100);
    m_pLabelMediaPort = Caption(dev, "m_pLabelMediaPort", "Media Port", right);
    m_pEditPort = Edit(dev, "m_pEditPort", 80);
    m_pLabelWebPort = Caption(dev, "m_pLabelWebPort", "Web Port", right);
    m_pEditWebPort = Named(new QLineEdit(dev), "m_pEditWebPort");
    m_pEditWebPort->setMinimumSize(50, 25);
    m_pEditWebPort->setMaximumSize(60, 25);
    m_pLabelGateway = Caption(dev, "m_pLabelGateway", "Geteway", right);
    m_pEditGateway = Edit(dev, "m_pEditGateway", 100);
    m_pLabelNetMask = Caption(dev, "m_pLabelNetMask", "NetMask", right);
    m_pEditNetMask = Edit(dev, "m_pEditNetMask", 80);
    m_pLabelNetWorkMode = Caption(dev, "m_pLabelNetWorkMode", "Net Mode", right);
    m_pComNetMode = Named(new QComboBox(dev), "m_pComNetMode");
    m_pComNetMode->setMinimumSize(50, 25);
    m_pComNetMode->setMaximumSize(60, 25);
    m_pLabelDNS1 = Caption(dev, "m_pLabelDNS1", "DNS1", right);
    m_pEditDNS1 = Edit(dev, "m_pEditDNS1", 70);
    m_pLabelDNS2 = Caption(dev, "m_pLabelDNS2", "DNS2", right);
    m_pEditDNS2 = Edit(dev, "m_pEditDNS2", 70);

    m_pBtnActivate = Named(new QPushButton(Tr("Activate"), SearchFrameBottom), "m_pBtnActivate");
    m_pBtnQuery = Named(new QPushButton(Tr("PushButton"), SearchFrameBottom), "m_pBtnQuery");
    m_pBtnModify = Named(new QPushButton(Tr("Modify"), SearchFrameBottom), "m_pBtnModify");
    for (QPushButton* button : {m_pBtnActivate, m_pBtnQuery, m_pBtnModify})
        button->setMinimumSize(72, 25);

    bottom->addWidget(m_pGroupUserInfo);
    bottom->addWidget(m_pGroupDevInfo);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->setStretch(2, 1);
    auto* activateColumn = new QVBoxLayout;
    activateColumn->addWidget(m_pBtnActivate);
    bottom->addLayout(activateColumn);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(m_pBtnQuery);
    buttonColumn->addWidget(m_pBtnModify);
    bottom->addLayout(buttonColumn);

    // "m_pBtnQuery" reaches on_m_pBtnQuery_clicked by its name.
    QMetaObject::connectSlotsByName(page);
}
