#pragma once

class CheckBoxTableView;
class LineEdit;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The search page's widgets; the object names are the style sheet's hooks. The bottom panel's
// captions and edits are created here but placed by the page (rows or grids).
class Ui_SearchFrame
{
public:
    void setupUi(QFrame* page);

    QVBoxLayout* m_pHBoxLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    CheckBoxTableView* m_pNormalView = nullptr;
    CheckBoxTableView* m_pOnvifView = nullptr;

    QFrame* SearchFrameBottom = nullptr;
    QGroupBox* m_pGroupUserInfo = nullptr;
    QLabel* m_pLabelUserName = nullptr;
    QLabel* m_pLabelPassword = nullptr;
    LineEdit* m_pEditUserName = nullptr;
    LineEdit* m_pEditPassword = nullptr;

    QGroupBox* m_pGroupDevInfo = nullptr;
    QComboBox* m_pComNetMode = nullptr;
    QLabel* m_pLabelNetWorkMode = nullptr;
    QLabel* m_pLabelMediaPort = nullptr;
    QLabel* m_pLabelWebPort = nullptr;
    QLabel* m_pLabelGateway = nullptr;
    QLabel* m_pLabelNetMask = nullptr;
    QLabel* m_pLabelDNS1 = nullptr;
    QLabel* m_pLabelDNS2 = nullptr;
    QLabel* m_pLableIP = nullptr;
    QLineEdit* m_pEditIP = nullptr;
    QLineEdit* m_pEditGateway = nullptr;
    QLineEdit* m_pEditPort = nullptr;
    QLineEdit* m_pEditNetMask = nullptr;
    QLineEdit* m_pEditWebPort = nullptr;
    QLineEdit* m_pEditDNS1 = nullptr;
    QLineEdit* m_pEditDNS2 = nullptr;

    QPushButton* m_pBtnActivate = nullptr;
    QPushButton* m_pBtnQuery = nullptr;
    QPushButton* m_pBtnModify = nullptr;
};
