#pragma once

#include "core/AppEvents.h"
#include "core/LanguageTable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <mutex>

class QTimer;

// Text ids: see the convention at the top of LanguageTable.h (GetLangText(<literal>),
// TextId(<literal>) in tables, or constexpr arrays named k...TextIds).

enum DeviceProtocol
{
    PROTOCOL_WEB_API = 0,
    PROTOCOL_PRIVATE_SDK = 1,
};

// The one settings object of the process: reads config.xml, derives the edition's languages,
// protocols and default credentials, keeps the current language and protocol and tells every
// registered receiver about changes with posted events (AppEvents.h).
class LKAppSetting : public QObject
{
    Q_OBJECT

public:
    static LKAppSetting* Instance();
    static void ReleaseInstance();

    // Test seams: base folders used instead of $XDG_CONFIG_HOME/Telvo (settings file) and
    // the program folder (config.xml default copy, Language/). Empty restores the default.
    static void SetConfigDirOverride(const QString& dir);
    static void SetProgramDirOverride(const QString& dir);
    static QString ConfigDir();  // folder holding the user's config.xml
    static QString ProgramDir(); // folder holding the default config.xml and Language/
    static QString ConfigFilePath();

    void LoadConfig();
    void LoadLanguageTexts();
    void ReleaseLanguage();

    void SetLanguage(int position);
    void SetProtocol(int position);
    void SetSearchProtocol(int index);
    void SaveConfig();

    void AddReceiver(QObject* receiver);
    void RemoveReceiver(QObject* receiver);
    QVector<QObject*> Receivers() const;

    void StartAutoRefresh();
    void StopAutoRefresh();
    bool IsAutoRefreshRunning() const;

    // File name of the current language ("ENU.xml" when the edition's list is empty or
    // names no usable file), its index among the settings file's names (-1 when none) and
    // its full path under the program folder.
    QString CurrentLanguageFile() const;
    int CurrentLanguageFileIndex() const;
    QString LanguageFilePath(const QString& fileName) const;

    // A language file name is used only when it is a plain file name in Language/.
    static bool IsSafeLanguageFileName(const QString& name);

public slots:
    void HandleTimer();

public:
    QString m_strVersion;
    int m_nCompany = 0;
    QVector<int> m_vecLangIndex;  // per menu position: index into m_listLangFile
    QVector<int> m_vecLangNameId; // per entry of m_listLangFile: display-name text id
    QVector<int> m_vecProtocol;   // DeviceProtocol values in menu order
    int m_nCurLang = 0;
    std::atomic<int> m_nCurProtocol{PROTOCOL_WEB_API}; // read by workers and library threads
    int m_nSearchProto = 0;                            // edition 42's search-protocol choice
    int m_nSavedProtocol = -1;
    std::atomic<bool> m_bOnvifTimeoutSet{false};
    QString m_strQmFile; // Qt translation of the language current at start-up; empty: none
    QString m_strDefaultUser;
    QString m_strDefaultPwd;
    QString m_strDefaultPwd2; // edition 33 only
    QStringList m_listLangFile;
    QTimer* m_pRefreshTimer = nullptr;

private:
    LKAppSetting();
    ~LKAppSetting() override;

    void PostToReceivers(QEvent::Type type);
    void ApplyEdition();
    // Temporary files of saves that a killed process never renamed over config.xml.
    static void RemoveSaveFileLeftovers(const QString& dir);

    mutable std::mutex m_mtxReceivers;
    QVector<QObject*> m_vecReceivers; // registration order, no duplicates, not owned
    bool m_bHasCursel = false;
    int m_nSavedCursel = -1;
};
