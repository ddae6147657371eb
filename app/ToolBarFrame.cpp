#include "app/ToolBarFrame.h"

#include "app/HoverButton.h"
#include "core/LKAppSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

using Tab = ToolBarFrame::Tab;

int Edition()
{
    return LKAppSetting::Instance()->m_nCompany;
}

bool In(int edition, std::initializer_list<int> editions)
{
    for (int e : editions)
        if (e == edition)
            return true;
    return false;
}

// Caption text id of each tab, in Tab order; the tool tip is the same text.
constexpr int kTabTextIds[ToolBarFrame::TabCount] = {10,  11,  83,  95,  112, 169, 168, 159, 171,
                                                     180, 196, 199, 224, 229, 244, 11,  83};

// Caption and tool-tip text ids of a tab; edition 33 names three tabs its own way.
struct TabTexts
{
    int caption;
    int toolTip;
};

TabTexts TextsOf(Tab tab, int edition)
{
    if (edition == 33)
    {
        if (tab == ToolBarFrame::TabChangePassword)
            return {TextId(13), TextId(169)};
        if (tab == ToolBarFrame::TabRecovery)
            return {TextId(63), TextId(289)};
        if (tab == ToolBarFrame::TabInitial)
            return {TextId(288), TextId(288)};
    }
    return {kTabTextIds[tab], kTabTextIds[tab]};
}

// Tab widths: min and max (equal for a fixed width); the password tab and the hover button
// may differ from the others.
struct TabWidths
{
    int min;
    int max;
    int passwordMin;
    int passwordMax;
    int hoverMin;
    int hoverMax;
};

TabWidths WidthsOf(int edition)
{
    if (In(edition, {0, 6, 8, 15, 33, 34, 39, 41, 47, 48, 49, 50, 51, 53}))
        return {85, 110, 101, 130, 85, QWIDGETSIZE_MAX};
    if (In(edition, {29, 58}))
        return {85, 140, 101, 150, 85, 140};
    if (edition == 23)
        return {101, 130, 101, 130, 101, 130};
    if (In(edition, {38, 43, 44, 46}))
        return {85, 110, 85, 110, 85, 110};
    if (In(edition, {4, 52, 54, 55, 56, 57}))
        return {117, 150, 117, 150, 117, 150};
    if (edition == 45)
        return {108, 160, 108, 160, 108, 160};
    return {120, 120, 120, 120, 120, 120};
}

// GetFilterColumn's mapping: the kinds for combo indices 0..4 when a tab is checked.
struct FilterMapRow
{
    Tab tab;
    std::initializer_list<int> editions; // empty: every edition without a row of its own
    int kinds[5];
};

const FilterMapRow kFilterMap[] = {
    {ToolBarFrame::TabSearch, {40, 43, 44}, {1, 2, 4, 6, 7}},
    {ToolBarFrame::TabSearch, {}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabUpgrade, {40}, {1, 2, 3, 4, 6}},
    {ToolBarFrame::TabUpgrade, {43, 44}, {1, 2, 4, 6, 5}},
    {ToolBarFrame::TabImportExport, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabChangePassword, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabOSD, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabInitial, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabReboot, {43, 44}, {1, 2, 4, 5, 5}},
    {ToolBarFrame::TabExportExcel, {0, 23, 29, 58}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabExportExcel, {43, 44}, {1, 3, 4, 6, 5}},
    {ToolBarFrame::TabExtranet, {23}, {1, 2, 4, 5, 7}},
    {ToolBarFrame::TabExtranet, {43, 44}, {1, 2, 4, 6, 5}},
    {ToolBarFrame::TabStream, {43, 44}, {1, 3, 4, 4, 5}},
    {ToolBarFrame::TabInitial, {46}, {1, 3, 4, 5, 6}},
    {ToolBarFrame::TabChangeDevice, {40}, {1, 2, 3, 5, 5}},
};

bool MapRowApplies(const FilterMapRow& row, Tab tab, int edition)
{
    if (row.tab != tab)
        return false;
    if (row.editions.size() == 0)
    {
        // The catch-all row of a tab applies only where no edition row of that tab matches.
        for (const FilterMapRow& other : kFilterMap)
            if (other.tab == tab && other.editions.size() != 0 && In(edition, other.editions))
                return false;
        return true;
    }
    return In(edition, row.editions);
}

} // namespace

ToolBarFrame::ToolBarFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ToolBarFrame"));
    CreateWidgets();
    LayoutRow();
    ConnectSignals();
    Retranslate();
    ApplyProtocolComboWidth(true);
}

ToolBarFrame::~ToolBarFrame()
{
    LKAppSetting::Instance()->RemoveReceiver(this);
}

QVector<ToolBarFrame::Tab> ToolBarFrame::EditionRow(int edition)
{
    if (In(edition, {0, 15, 29, 58}))
        return {TabSearch,  TabUpgrade,     TabConfig,       TabStream,         TabOSD,   TabRecovery,
                TabInitial, TabExportExcel, TabImportExport, TabChangePassword, TabReboot};
    if (In(edition, {4, 52, 54}))
        return {TabSearch, TabUpgrade,  TabConfig,  TabImportExport, TabStream,
                TabOSD,    TabRecovery, TabInitial, TabReboot,       TabChangePassword};
    if (In(edition, {5, 16}))
        return {TabSearch, TabUpgrade, TabConfig, TabImportExport};
    if (In(edition, {6, 34, 41, 48, 49, 50, 53}))
        return {TabSearch,   TabUpgrade, TabConfig,       TabStream,         TabOSD,
                TabRecovery, TabInitial, TabImportExport, TabChangePassword, TabReboot};
    if (In(edition, {8, 51, 55, 56, 57}))
        return {TabSearch,   TabUpgrade, TabConfig,       TabStream, TabOSD,
                TabRecovery, TabInitial, TabImportExport, TabReboot, TabChangePassword};
    if (In(edition, {13, 36}))
        return {TabSearch, TabUpgrade, TabConfig, TabDeviceInfo};
    if (edition == 22)
        return {TabSearch, TabUpgrade, TabConfig, TabDeviceInfo, TabStream};
    if (edition == 23)
        return {TabSearch,      TabUpgrade,      TabConfig,         TabStream,  TabOSD,    TabRecovery,
                TabExportExcel, TabImportExport, TabChangePassword, TabInitial, TabReboot, TabExtranet};
    if (edition == 33)
        return {TabSearch,  TabAutoUpgrade,  TabHover,         TabRecovery,
                TabInitial, TabImportExport, TabChangePassword};
    if (edition == 37)
        return {TabSearch, TabUpgrade, TabConfig, TabExportExcel};
    if (edition == 38)
        return {TabSearch,  TabUpgrade,  TabConfig,       TabExportExcel, TabStream,        TabOSD,
                TabInitial, TabRecovery, TabImportExport, TabReboot,      TabChangePassword};
    if (edition == 39)
        return {TabSearch,   TabUpgrade,      TabConfig,         TabStream, TabOSD,
                TabRecovery, TabImportExport, TabChangePassword, TabReboot};
    if (edition == 40)
        return {TabSearch, TabUpgrade, TabConfig, TabRecovery, TabChangeDevice};
    if (edition == 42)
        return {TabSearch, TabUpgrade, TabConfig, TabExtranet};
    if (In(edition, {43, 44}))
        return {TabSearch, TabUpgrade, TabConfig,  TabChangePassword, TabExportExcel, TabImportExport,
                TabOSD,    TabStream,  TabInitial, TabReboot,         TabExtranet};
    if (edition == 45)
        return {TabSearch, TabUpgrade,  TabConfig,       TabStream,
                TabOSD,    TabRecovery, TabImportExport, TabChangePassword};
    if (edition == 46)
        return {TabSearch, TabUpgrade,  TabConfig,       TabInitial,        TabStream,
                TabOSD,    TabRecovery, TabImportExport, TabChangePassword, TabReboot};
    if (edition == 47)
        return {TabSearch,   TabUpgrade,      TabConfig,         TabStream, TabOSD,
                TabRecovery, TabImportExport, TabChangePassword, TabReboot};
    return {TabSearch, TabUpgrade, TabConfig};
}

bool ToolBarFrame::ShowsProtocolAtStart(int edition)
{
    return In(edition, {13, 20, 26, 34, 36, 37, 38, 39, 42, 53});
}

QAbstractButton* ToolBarFrame::TabButton(Tab tab) const
{
    if (tab < 0 || tab >= TabCount)
        return nullptr;
    return m_vecTabs.at(tab);
}

void ToolBarFrame::CreateWidgets()
{
    QPushButton** members[] = {
        &m_pBtnSearch,         &m_pBtnUpgrade,     &m_pBtnConfig,   &m_pBtnDeviceInfo,   &m_pBtnImportExport,
        &m_pBtnChangePassword, &m_pBtnExportExcel, &m_pBtnExtranet, &m_pBtnStream,       &m_pBtnOSD,
        &m_pBtnRecovery,       &m_pBtnInitial,     &m_pBtnReboot,   &m_pBtnChangeDevice, &m_pBtnDeveloper,
        &m_pBtnAutoUpgrade};
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    for (QPushButton** member : members)
    {
        *member = new QPushButton(this);
        m_vecTabs.append(*member);
    }
    m_pBtnHover = new HoverButton(this);
    m_vecTabs.append(m_pBtnHover);
    for (QPushButton* button : qAsConst(m_vecTabs))
    {
        button->setObjectName(QStringLiteral("PageTabButton"));
        button->setCheckable(true);
        button->setFixedHeight(38);
        m_pGroup->addButton(button);
    }
    m_pBtnSearch->setChecked(true);
    m_pLastChecked = m_pBtnSearch;

    m_pLabelFilter = new QLabel(this);
    m_pLabelFilter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pEditFilter = new QLineEdit(this);
    m_pEditFilter->setFixedSize(100, 25);
    m_pComboFilter = new QComboBox(this);
    m_pComboFilter->setFixedHeight(25);
    m_pLabelProtocol = new QLabel(this);
    m_pComboProtocol = new QComboBox(this);
    m_pComboProtocol->setFixedHeight(25);

    const int edition = Edition();
    if (edition == 47)
    {
        m_pLabelAutoRefresh = new QLabel(this);
        m_pChkAutoRefresh = new QCheckBox(this);
    }
    if (edition == 54)
    {
        m_pLabelFilter->setObjectName(QStringLiteral("FilterLable"));
        m_pEditFilter->setObjectName(QStringLiteral("FilterEdit"));
        m_pComboFilter->setObjectName(QStringLiteral("FilterCombo"));
    }
    else if (edition == 10)
    {
        m_pEditFilter->setObjectName(QStringLiteral("ToolBarEdit"));
        m_pComboFilter->setObjectName(QStringLiteral("ToolBarCombox"));
    }

    // Every tab outside the edition's row stays hidden for good.
    const QVector<Tab> row = EditionRow(edition);
    for (int tab = 0; tab < TabCount; ++tab)
        m_vecTabs.at(tab)->setVisible(row.contains(Tab(tab)));
    const bool protocol = ShowsProtocolAtStart(edition);
    m_pLabelProtocol->setVisible(protocol);
    m_pComboProtocol->setVisible(protocol);
    ApplyButtonSizes();
}

void ToolBarFrame::ApplyButtonSizes()
{
    const TabWidths widths = WidthsOf(Edition());
    for (int tab = 0; tab < TabCount; ++tab)
    {
        QPushButton* button = m_vecTabs.at(tab);
        int min = widths.min;
        int max = widths.max;
        if (tab == TabChangePassword)
        {
            min = widths.passwordMin;
            max = widths.passwordMax;
        }
        else if (tab == TabHover)
        {
            min = widths.hoverMin;
            max = widths.hoverMax;
        }
        button->setMinimumWidth(min);
        button->setMaximumWidth(max);
    }
}

void ToolBarFrame::LayoutRow()
{
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(0, 10, 0, 0);
    m_pLayout->setSpacing(0);
    const QVector<Tab> row = EditionRow(Edition());
    for (int i = 0; i < row.size(); ++i)
    {
        if (i > 0)
            m_pLayout->addSpacing(10);
        m_pLayout->addWidget(m_vecTabs.at(row.at(i)));
    }
    m_pLayout->addStretch();
    if (m_pChkAutoRefresh)
    {
        m_pLayout->addWidget(m_pLabelAutoRefresh);
        m_pLayout->addWidget(m_pChkAutoRefresh);
        m_pLayout->addSpacing(10);
    }
    m_pLayout->addWidget(m_pLabelProtocol);
    m_pLayout->addWidget(m_pComboProtocol);
    m_pLayout->addSpacing(10);
    m_pLayout->addWidget(m_pLabelFilter);
    m_pLayout->addWidget(m_pEditFilter);
    m_pLayout->addWidget(m_pComboFilter);
}

void ToolBarFrame::ConnectSignals()
{
    void (ToolBarFrame::*pageSignals[])() = {
        &ToolBarFrame::SearchRequest,         &ToolBarFrame::UpgradeRequest,
        &ToolBarFrame::ConfigRequest,         &ToolBarFrame::DeviceInfoRequest,
        &ToolBarFrame::ImportExportRequest,   &ToolBarFrame::ChangePasswordRequest,
        &ToolBarFrame::ExportExcelRequest,    &ToolBarFrame::ExtranetSearchRequest,
        &ToolBarFrame::StreamConfigRequest,   &ToolBarFrame::OSDConfigRequest,
        &ToolBarFrame::RecoveryDeviceRequest, &ToolBarFrame::InitialDeviceRequest,
        &ToolBarFrame::RebootDeviceRequest,   &ToolBarFrame::ChangeDeviceRequest,
        &ToolBarFrame::DeveloperPageRequest,  &ToolBarFrame::AutoUpgradePageRequest};
    for (int tab = 0; tab < TabHover; ++tab)
        connect(m_vecTabs.at(tab), &QPushButton::clicked, this, pageSignals[tab]);

    connect(m_pComboFilter, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolBarFrame::FilterIndexChangedRequest);
    connect(m_pEditFilter, &QLineEdit::textChanged, this, &ToolBarFrame::FilterTextChangedRequest);
    // The filter list depends on the protocol view: refill it before the window reacts.
    connect(m_pComboProtocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolBarFrame::FilterItemChangedRequest);
    connect(m_pComboProtocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolBarFrame::ProtocolIndexChangedRequest);
    if (m_pChkAutoRefresh)
        connect(m_pChkAutoRefresh, &QCheckBox::toggled, this, &ToolBarFrame::OnAutoRefresh);

    connect(m_pBtnHover, &HoverButton::ClickHoverFirstRequest, this, &ToolBarFrame::OnClickHoverFirstRequest);
    connect(m_pBtnHover, &HoverButton::ClickHoverSecondRequest, this,
            &ToolBarFrame::OnClickHoverSecondRequest);
    connect(m_pBtnHover, &HoverButton::ClickHoverThirdRequest, this, &ToolBarFrame::OnClickHoverThirdRequest);
    connect(m_pBtnHover, &HoverButton::HoverHasClickedBtn, this, &ToolBarFrame::CheckHoverBtnClicked);
    connect(m_pBtnHover, &QPushButton::clicked, this, &ToolBarFrame::ShowExtraButton);
    connect(m_pGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ToolBarFrame::CheckCurrentButton);
}

void ToolBarFrame::Retranslate()
{
    LKAppSetting::Instance()->AddReceiver(this);
    const int edition = Edition();
    for (int tab = 0; tab < TabCount; ++tab)
    {
        const TabTexts texts = TextsOf(Tab(tab), edition);
        m_vecTabs.at(tab)->setText(GetLangText(texts.caption));
        m_vecTabs.at(tab)->setToolTip(GetLangText(texts.toolTip));
    }
    if (edition == 40)
    {
        const QString bold = QStringLiteral("QPushButton{ font: bold;}");
        for (QPushButton* button :
             {m_pBtnSearch, m_pBtnUpgrade, m_pBtnConfig, m_pBtnRecovery, m_pBtnChangeDevice})
            button->setStyleSheet(bold);
    }
    m_pLabelFilter->setText(GetLangText(14));
    if (edition == 57)
        m_pLabelFilter->setStyleSheet(QStringLiteral("color:grey;"));
    else if (edition == 58)
        m_pLabelFilter->setStyleSheet(QStringLiteral("color:rgb(222,31,38);"));

    RefillFilterCombo(true);

    m_pLabelProtocol->setText(GetLangText(136));
    const int protocolIndex = m_pComboProtocol->currentIndex();
    const bool block = protocolIndex >= 0;
    const bool wasBlocked = m_pComboProtocol->blockSignals(block);
    m_pComboProtocol->clear();
    m_pComboProtocol->addItem(GetLangText(137));
    m_pComboProtocol->addItem(GetLangText(138));
    m_pComboProtocol->setCurrentIndex(block ? protocolIndex : 0);
    m_pComboProtocol->blockSignals(wasBlocked);

    if (m_pLabelAutoRefresh)
        m_pLabelAutoRefresh->setText(GetLangText(262));
    ApplyProtocolComboWidth(false);
}

void ToolBarFrame::ApplyProtocolComboWidth(bool construction)
{
    const int edition = Edition();
    if (edition != 20 && edition != 42)
        return;
    const int position = LKAppSetting::Instance()->m_nCurLang;
    if (position == 2)
    {
        m_pComboProtocol->setMinimumWidth(120);
        m_pComboProtocol->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    else if (position == 1)
    {
        m_pComboProtocol->setFixedWidth(105);
    }
    else
    {
        m_pComboProtocol->setFixedWidth(construction ? 70 : 105);
    }
}

QStringList ToolBarFrame::FilterTexts(bool reduced) const
{
    const int edition = Edition();
    const bool normalView = m_pComboProtocol->currentIndex() <= 0;
    QStringList texts;
    texts << GetLangText(32);
    if (reduced)
    {
        if (normalView)
            texts << GetLangText(34);
        texts << GetLangText(260);
        return texts;
    }
    if (normalView)
    {
        if (edition != 43 && edition != 44)
            texts << GetLangText(33);
        if (edition != 40)
            texts << GetLangText(34);
        texts << GetLangText(260) << GetLangText(259);
    }
    return texts;
}

void ToolBarFrame::RefillFilterCombo(bool keepIndex)
{
    const int oldIndex = m_pComboFilter->currentIndex();
    const bool wasBlocked = m_pComboFilter->blockSignals(true);
    m_pComboFilter->clear();
    m_pComboFilter->addItems(FilterTexts(m_bReducedFilter));
    int index = 0;
    if (keepIndex && oldIndex >= 0 && oldIndex < m_pComboFilter->count())
        index = oldIndex;
    m_pComboFilter->setCurrentIndex(index);
    m_pComboFilter->blockSignals(wasBlocked);
    // A retranslation keeps the kind; a new list that moved the index reports it once.
    if (!keepIndex && oldIndex != index)
        emit FilterIndexChangedRequest();
}

void ToolBarFrame::FilterItemChangedRequest()
{
    m_bReducedFilter = false;
    RefillFilterCombo(false);
}

void ToolBarFrame::FillFilterComboForPage(bool reduced)
{
    m_bReducedFilter = reduced;
    RefillFilterCombo(false);
}

ToolBarFrame::Tab ToolBarFrame::CheckedTab() const
{
    for (int tab = 0; tab < TabCount; ++tab)
    {
        const QPushButton* button = m_vecTabs.at(tab);
        if (!button->isHidden() && button->isChecked())
            return Tab(tab);
    }
    return TabCount;
}

int ToolBarFrame::GetFilterColumn() const
{
    const int index = m_pComboFilter->currentIndex();
    int kind = index + 1;
    if (index < 0 || index > 4)
        return kind;
    const Tab tab = CheckedTab();
    const int edition = Edition();
    for (const FilterMapRow& row : kFilterMap)
    {
        if (MapRowApplies(row, tab, edition))
            return row.kinds[index];
    }
    return kind;
}

void ToolBarFrame::ShowProtocolButtons(bool show)
{
    const QVector<Tab> row = EditionRow(Edition());
    for (int tab = 0; tab < TabCount; ++tab)
    {
        if (tab == TabSearch)
            continue;
        m_vecTabs.at(tab)->setVisible(show && row.contains(Tab(tab)));
    }
}

void ToolBarFrame::SetToolBarEnabled(bool enabled)
{
    for (QPushButton* button : qAsConst(m_vecTabs))
        button->setEnabled(enabled);
    m_pEditFilter->setEnabled(enabled);
    m_pComboFilter->setEnabled(enabled);
    m_pComboProtocol->setEnabled(enabled);
}

void ToolBarFrame::OnAutoRefresh(bool checked)
{
    if (Edition() != 47)
        return;
    if (checked)
        LKAppSetting::Instance()->StartAutoRefresh();
    else
        LKAppSetting::Instance()->StopAutoRefresh();
}

void ToolBarFrame::ShowExtraButton()
{
    if (m_pBtnHover->isChecked())
        m_pBtnHover->ShowMenu();
}

void ToolBarFrame::CheckCurrentButton(QAbstractButton* button)
{
    if (button == m_pBtnHover)
        return;
    m_pLastChecked = button;
    m_pBtnHover->ResetMenu();
}

void ToolBarFrame::CheckHoverBtnClicked(bool chosen)
{
    if (chosen)
    {
        m_pLastChecked = m_pBtnHover;
        return;
    }
    if (m_pLastChecked && m_pLastChecked != m_pBtnHover)
    {
        // The exclusive group unchecks the hover button.
        m_pLastChecked->setChecked(true);
        m_pBtnHover->setChecked(false);
    }
}

void ToolBarFrame::customEvent(QEvent* event)
{
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}
