#include "app/ToolBarFrame.h"

#include "app/HoverButton.h"
#include "app/ToolBarEdition.h"
#include "core/EditionTraits.h"
#include "core/LKAppSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ToolBarFrame::ToolBarFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ToolBarFrame"));
    CreateWidgets();
    LayoutRow();
    ConnectSignals();
    Retranslate();
}

ToolBarFrame::~ToolBarFrame()
{
    LKAppSetting::Instance()->RemoveReceiver(this);
}

QAbstractButton* ToolBarFrame::TabButton(Tab tab) const
{
    // Catches TabCount too, the value CheckedTab returns for no tab, before it could run past the
    // end of m_vecTabs.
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

    const EditionTraits& traits = EditionTraits::Current();
    if (traits.HasAutoRefresh())
    {
        m_pLabelAutoRefresh = new QLabel(this);
        m_pChkAutoRefresh = new QCheckBox(this);
    }
    const ToolBarEdition::FilterNames names = ToolBarEdition::FilterObjectNames(EditionTraits::CurrentCode());
    if (!names.label.isEmpty())
        m_pLabelFilter->setObjectName(names.label);
    if (!names.edit.isEmpty())
        m_pEditFilter->setObjectName(names.edit);
    if (!names.combo.isEmpty())
        m_pComboFilter->setObjectName(names.combo);

    // Every tab outside the edition's row stays hidden for good.
    const QVector<Tab> row = ToolBarEdition::Row(EditionTraits::CurrentCode());
    for (int tab = 0; tab < TabCount; ++tab)
        m_vecTabs.at(tab)->setVisible(row.contains(Tab(tab)));
    const bool protocol = traits.HasProtocolCombo();
    m_pLabelProtocol->setVisible(protocol);
    m_pComboProtocol->setVisible(protocol);
    ApplyButtonSizes();
}

void ToolBarFrame::ApplyButtonSizes()
{
    const ToolBarEdition::TabWidths widths = ToolBarEdition::Widths(EditionTraits::CurrentCode());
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
    const QVector<Tab> row = ToolBarEdition::Row(EditionTraits::CurrentCode());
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
    // Indexed like m_vecTabs, so the entries follow Tab order. The loop stops before TabHover,
    // because the hover button has no page signal in this array and reports through its own
    // connections below.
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
    const int edition = EditionTraits::CurrentCode();
    for (int tab = 0; tab < TabCount; ++tab)
    {
        const ToolBarEdition::TabTexts texts = ToolBarEdition::Texts(Tab(tab), edition);
        m_vecTabs.at(tab)->setText(GetLangText(texts.caption));
        m_vecTabs.at(tab)->setToolTip(GetLangText(texts.toolTip));
    }
    for (Tab tab : ToolBarEdition::BoldTabs(edition))
        m_vecTabs.at(tab)->setStyleSheet(QStringLiteral("QPushButton{ font: bold;}"));
    m_pLabelFilter->setText(GetLangText(14));
    const QString labelStyle = ToolBarEdition::FilterLabelStyle(edition);
    if (!labelStyle.isEmpty())
        m_pLabelFilter->setStyleSheet(labelStyle);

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
    ApplyProtocolComboWidth();
}

void ToolBarFrame::ApplyProtocolComboWidth()
{
    if (!EditionTraits::Current().ProtocolComboFollowsLanguage())
        return;
    // The same width at construction and after every retranslation: a language change must not
    // make the combo jump (and 70 px cut its entries).
    if (LKAppSetting::Instance()->m_nCurLang == 2)
    {
        m_pComboProtocol->setMinimumWidth(120);
        m_pComboProtocol->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    else
    {
        m_pComboProtocol->setFixedWidth(105);
    }
}

QStringList ToolBarFrame::FilterTexts(bool reduced) const
{
    const EditionTraits& traits = EditionTraits::Current();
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
        if (traits.FiltersByMediaPort())
            texts << GetLangText(33);
        if (traits.FiltersByChannelCount())
            texts << GetLangText(34);
        texts << GetLangText(260) << GetLangText(259);
    }
    return texts;
}

void ToolBarFrame::RefillFilterCombo(bool keepIndex)
{
    const int oldIndex = m_pComboFilter->currentIndex();
    // Blocked because clear and addItems would move the index more than once and report filter
    // changes on a half-built list.
    const bool wasBlocked = m_pComboFilter->blockSignals(true);
    m_pComboFilter->clear();
    m_pComboFilter->addItems(FilterTexts(m_bReducedFilter));
    int index = 0;
    // With old index 4 and a new list of 4 entries, the index falls back to 0, as valid ones run
    // from 0 to 3.
    if (keepIndex && oldIndex >= 0 && oldIndex < m_pComboFilter->count())
        index = oldIndex;
    m_pComboFilter->setCurrentIndex(index);
    m_pComboFilter->blockSignals(wasBlocked);
    // A retranslation keeps the kind; a new list that moved the index reports it once.
    if (!keepIndex && oldIndex != index)
        emit FilterIndexChangedRequest();
}

// Runs as the slot for a protocol change, in spite of its name: a page's short list is dropped and
// the full list for the new view is loaded.
void ToolBarFrame::FilterItemChangedRequest()
{
    m_bReducedFilter = false;
    RefillFilterCombo(false);
}

// The flag is kept so that a later retranslation refills the combo with the same short or full
// list.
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
        // isHidden tells of an explicit hide, so the result is right even before the window is
        // shown, when isVisible would be false for all tabs. A checked tab hidden by
        // ShowProtocolButtons does not count.
        if (!button->isHidden() && button->isChecked())
            return Tab(tab);
    }
    return TabCount;
}

int ToolBarFrame::GetFilterColumn() const
{
    return ToolBarEdition::FilterKind(CheckedTab(), EditionTraits::CurrentCode(),
                                      m_pComboFilter->currentIndex());
}

void ToolBarFrame::ShowProtocolButtons(bool show)
{
    const QVector<Tab> row = ToolBarEdition::Row(EditionTraits::CurrentCode());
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
    if (!EditionTraits::Current().HasAutoRefresh())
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
    // A click on the hover button alone does not make it the current tab; m_pLastChecked keeps the
    // previous tab for CheckHoverBtnClicked to return to.
    if (button == m_pBtnHover)
        return;
    m_pLastChecked = button;
    m_pBtnHover->ResetMenu();
}

void ToolBarFrame::CheckHoverBtnClicked(bool chosen)
{
    if (chosen)
    {
        // From now on the hover button counts as the current tab, so a later call with false has
        // nothing to restore.
        m_pLastChecked = m_pBtnHover;
        return;
    }
    // With chosen false the check goes back to the tab used before. setChecked emits no clicked
    // signal, so that tab's page is not requested again.
    if (m_pLastChecked && m_pLastChecked != m_pBtnHover)
    {
        // The exclusive group unchecks the hover button.
        m_pLastChecked->setChecked(true);
        // Has to come after the check above, since an exclusive group refuses to uncheck its
        // current button.
        m_pBtnHover->setChecked(false);
    }
}

void ToolBarFrame::customEvent(QEvent* event)
{
    // A protocol change also runs the whole of Retranslate, which keeps the protocol position and,
    // where it still fits the list, the filter position.
    if (event->type() == EVENT_LANGUAGE_CHANGED || event->type() == EVENT_PROTOCOL_CHANGED)
        Retranslate();
}
