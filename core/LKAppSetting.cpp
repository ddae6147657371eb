/*
 * Keeps the process's settings: LoadConfig reads config.xml, ApplyEdition turns the company number
 * and saved choices into menus and defaults, and the setters change a choice, save it and post an
 * event. Three number spaces meet here: menu positions, indexes into the settings file's language
 * names, and protocol values. LoadConfig has to run before LoadLanguageTexts, because the current
 * language decides which text file is loaded. The receiver list has its own mutex, apart from the
 * one guarding the instance.
 */
#include "core/LKAppSetting.h"

#include "core/EditionTable.h"
#include "core/EditionTraits.h"
#include "core/SettingsFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char kFallbackLanguage[] = "ENU.xml";
constexpr int kAutoRefreshMs = 5000;

// Atomic so that Instance() can skip the mutex once the object exists; the mutex serialises
// creation and deletion.
std::atomic<LKAppSetting*> s_pInstance{nullptr};
std::mutex s_mtxInstance;
// Guarded by s_mtxInstance. It stays true after a release, so an instance created later does not
// register the exit handler twice.
bool s_bExitHandlerSet = false;

QString s_strConfigDirOverride;
QString s_strProgramDirOverride;

} // namespace

LKAppSetting* LKAppSetting::Instance()
{
    // Pairs with the release store below: a thread that sees the pointer also sees the finished
    // object behind it.
    LKAppSetting* p = s_pInstance.load(std::memory_order_acquire);
    if (p)
        return p;
    std::lock_guard<std::mutex> lock(s_mtxInstance);
    // Checked again because another thread may have created the object while this one waited for
    // the mutex, which also makes relaxed order enough.
    p = s_pInstance.load(std::memory_order_relaxed);
    if (!p)
    {
        p = new LKAppSetting;
        s_pInstance.store(p, std::memory_order_release);
        if (!s_bExitHandlerSet)
        {
            s_bExitHandlerSet = true;
            std::atexit(&LKAppSetting::ReleaseInstance);
        }
    }
    return p;
}

void LKAppSetting::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(s_mtxInstance);
    // The exchange empties the pointer, so a second call, such as the exit handler after an
    // explicit release, deletes null and does nothing.
    delete s_pInstance.exchange(nullptr);
}

void LKAppSetting::SetConfigDirOverride(const QString& dir)
{
    s_strConfigDirOverride = dir;
}

void LKAppSetting::SetProgramDirOverride(const QString& dir)
{
    s_strProgramDirOverride = dir;
}

QString LKAppSetting::ConfigDir()
{
    if (!s_strConfigDirOverride.isEmpty())
        return s_strConfigDirOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Telvo");
}

QString LKAppSetting::ProgramDir()
{
    if (!s_strProgramDirOverride.isEmpty())
        return s_strProgramDirOverride;
    return QCoreApplication::applicationDirPath();
}

QString LKAppSetting::ConfigFilePath()
{
    return ConfigDir() + QStringLiteral("/config.xml");
}

LKAppSetting::LKAppSetting()
    : m_strDefaultUser(EditionTable::DefaultUser()), m_strDefaultPwd(EditionTable::SharedDefaultPassword())
{
    // Only prepared here; ticks start with StartAutoRefresh.
    m_pRefreshTimer = new QTimer(this);
    m_pRefreshTimer->setInterval(kAutoRefreshMs);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &LKAppSetting::HandleTimer);
}

LKAppSetting::~LKAppSetting()
{
    m_pRefreshTimer->stop();
    // Deleting a child object detaches it from its parent, so the QObject destructor does not
    // delete it again.
    delete m_pRefreshTimer;
    m_pRefreshTimer = nullptr;
}

void LKAppSetting::RemoveSaveFileLeftovers(const QString& dir)
{
    // Only the user's own regular files: a link or another user's file is left alone.
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("config.xml.*")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names)
    {
        // The wildcard is wider than the real pattern: "config.xml.aBcDeF" goes on to the checks
        // below, "config.xml.bak" is kept.
        if (!SettingsFile::IsSaveFileLeftover(name))
            continue;
        const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
        struct stat st = {};
        // lstat describes a link itself and not its target, so a symbolic link fails the
        // regular-file test.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) != 0)
            qWarning() << "left-over settings file not removed:" << path;
    }
}

void LKAppSetting::LoadConfig()
{
    const QString dir = ConfigDir();
    QDir().mkpath(dir);
    RemoveSaveFileLeftovers(dir);
    const QString path = ConfigFilePath();
    if (!QFile::exists(path))
    {
        const QString defaults = ProgramDir() + QStringLiteral("/config.xml");
        // QFile::copy never overwrites; the copy may carry a read-only mode from the install.
        if (QFile::copy(defaults, path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        qWarning() << "settings file cannot be read:" << path;
        return;
    }
    const SettingsFileValues values = SettingsFile::Parse(file.readAll());
    file.close();

    m_strVersion = values.strVersion;
    m_nCompany = values.nCompany;
    m_listLangFile = values.listLangFile;
    // Rebuilt in step with m_listLangFile: entry i is the display name of file i, so refused names
    // get an entry too.
    m_vecLangNameId.clear();
    for (const QString& name : m_listLangFile)
        m_vecLangNameId.append(EditionTable::LanguageNameTextId(name));
    m_nSavedProtocol = values.nSavedProtocol;
    m_bHasCursel = values.bHasCursel;
    m_nSavedCursel = values.nCursel;

    // Needs the company, names and saved choices set above. It also overwrites both passwords, so
    // the file's own credentials must be applied after it.
    ApplyEdition();

    // Tests for null, not empty: an element that is present but empty sets a blank value, while an
    // absent one keeps the default.
    if (!values.strDefaultUser.isNull())
        m_strDefaultUser = values.strDefaultUser;
    if (!values.strDefaultPwd.isNull())
        m_strDefaultPwd = values.strDefaultPwd;
    if (!values.strDefaultPwd2.isNull())
        m_strDefaultPwd2 = values.strDefaultPwd2;
}

void LKAppSetting::ApplyEdition()
{
    const EditionInfo& edition = EditionTable::Edition(m_nCompany);

    m_vecProtocol = edition.vecProtocol;
    int protocol = edition.nDefaultProtocol;
    // The saved protocol counts only if the edition offers it: a saved 1 with the list {0} gives
    // the edition's default.
    if (m_nSavedProtocol != -1 && m_vecProtocol.contains(m_nSavedProtocol))
        protocol = m_nSavedProtocol;
    m_nCurProtocol.store(protocol);

    // A language the settings file does not name has no file to load: it is left out of
    // the menu, so every position refers to a named file.
    m_vecLangIndex.clear();
    for (const QString& language : edition.listLanguages)
    {
        // With file names {ENU.xml, DEU.xml, FRA.xml} and edition languages {FRA.xml, ENU.xml},
        // the menu becomes {2, 0}.
        const int index = m_listLangFile.indexOf(language);
        if (index >= 0)
            m_vecLangIndex.append(index);
    }

    m_nCurLang = 0;
    if (m_bHasCursel)
    {
        for (int pos = 0; pos < m_vecLangIndex.size(); ++pos)
        {
            // The file saves a name index, not a menu position. With the menu {2, 0} and a saved
            // 0, the position becomes 1; without a match it stays 0.
            if (m_vecLangIndex.at(pos) == m_nSavedCursel)
                m_nCurLang = pos;
        }
    }

    m_strDefaultPwd = edition.pszDefaultPwd ? QString::fromLatin1(edition.pszDefaultPwd)
                                            : EditionTable::SharedDefaultPassword();
    m_strDefaultPwd2 = edition.pszDefaultPwd2 ? QString::fromLatin1(edition.pszDefaultPwd2) : QString();

    // Comes after the position is settled, since CurrentLanguageFile reads it. SetLanguage does
    // not update this member.
    m_strQmFile =
        m_vecLangIndex.isEmpty() ? QString() : EditionTable::QtTranslationFile(CurrentLanguageFile());
}

int LKAppSetting::CurrentLanguageFileIndex() const
{
    // Covers an empty menu too, where position 0 is already out of range.
    if (m_nCurLang < 0 || m_nCurLang >= m_vecLangIndex.size())
        return -1;
    const int index = m_vecLangIndex.at(m_nCurLang);
    return index >= 0 && index < m_listLangFile.size() ? index : -1;
}

QString LKAppSetting::CurrentLanguageFile() const
{
    const int index = CurrentLanguageFileIndex();
    // A refused name is stored as an empty entry, which fails this check and so selects the
    // fallback.
    if (index < 0 || !SettingsFile::IsSafeLanguageFileName(m_listLangFile.at(index)))
        return QLatin1String(kFallbackLanguage);
    return m_listLangFile.at(index);
}

QString LKAppSetting::LanguageFilePath(const QString& fileName) const
{
    // Checked here as well because the caller may pass any name, and one with separators could
    // lead out of the Language folder.
    const QString name =
        SettingsFile::IsSafeLanguageFileName(fileName) ? fileName : QLatin1String(kFallbackLanguage);
    return ProgramDir() + QStringLiteral("/Language/") + name;
}

bool LKAppSetting::IsSafeLanguageFileName(const QString& name)
{
    return SettingsFile::IsSafeLanguageFileName(name);
}

void LKAppSetting::LoadLanguageTexts()
{
    CreateLanguageTable(LanguageFilePath(CurrentLanguageFile()));
}

void LKAppSetting::ReleaseLanguage()
{
    ReleaseLanguageTable();
}

void LKAppSetting::SetLanguage(int position)
{
    // A position that is out of range or already current reloads and saves nothing, but the event
    // is still posted.
    if (position >= 0 && position < m_vecLangIndex.size() && position != m_nCurLang)
    {
        m_nCurLang = position;
        // Must run on the GUI thread, as the language table requires. The texts are replaced
        // before the event goes out, so receivers read the new ones.
        ReloadLanguageTable(LanguageFilePath(CurrentLanguageFile()));
        SaveConfig();
    }
    PostToReceivers(EVENT_LANGUAGE_CHANGED);
}

void LKAppSetting::SetProtocol(int position)
{
    // The position is looked up before comparing and storing: with m_vecProtocol {1, 0}, position
    // 0 stores protocol 1.
    if (position >= 0 && position < m_vecProtocol.size() &&
        m_vecProtocol.at(position) != m_nCurProtocol.load())
    {
        m_nCurProtocol.store(m_vecProtocol.at(position));
        SaveConfig();
    }
    PostToReceivers(EVENT_PROTOCOL_CHANGED);
}

void LKAppSetting::SetSearchProtocol(int index)
{
    m_nSearchProto = index;
}

void LKAppSetting::SaveConfig()
{
    const QString path = ConfigFilePath();
    // Never create the file here: a missing file is made from the default copy at start-up.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        qWarning() << "settings file not rewritten, cannot be read:" << path;
        return;
    }
    const QByteArray before = file.readAll();
    file.close();

    QByteArray content = before;
    const int langIndex = CurrentLanguageFileIndex();
    // Without a valid index the file keeps its old cursel.
    if (langIndex >= 0)
        SettingsFile::ReplaceAttributeValue(content, "cursel", QByteArray::number(langIndex));
    // Edits the raw bytes, so layout, comments and unrelated elements survive. A missing attribute
    // is not added.
    SettingsFile::ReplaceAttributeValue(content, "curpro", QByteArray::number(m_nCurProtocol.load()));
    if (content == before)
        return;

    // Written to a temporary file and renamed over the old one, so a failed or interrupted
    // write leaves the previous file whole.
    QSaveFile out(path);
    // commit() does the rename. If an earlier step fails it is not reached, and QSaveFile discards
    // the temporary file when destroyed.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        qWarning() << "settings file not rewritten:" << path << out.errorString();
}

void LKAppSetting::AddReceiver(QObject* receiver)
{
    if (!receiver)
        return;
    std::lock_guard<std::mutex> lock(m_mtxReceivers);
    // A second entry would deliver each event twice.
    if (!m_vecReceivers.contains(receiver))
        m_vecReceivers.append(receiver);
}

void LKAppSetting::RemoveReceiver(QObject* receiver)
{
    // Waits for a posting loop in progress, so no new event is posted to this receiver once the
    // call has returned, unless it is added again.
    std::lock_guard<std::mutex> lock(m_mtxReceivers);
    m_vecReceivers.removeAll(receiver);
}

QVector<QObject*> LKAppSetting::Receivers() const
{
    std::lock_guard<std::mutex> lock(m_mtxReceivers);
    return m_vecReceivers;
}

void LKAppSetting::PostToReceivers(QEvent::Type type)
{
    // Posted under the lock: a receiver that removes itself before it dies is never
    // posted to afterwards.
    std::lock_guard<std::mutex> lock(m_mtxReceivers);
    // postEvent takes ownership of the event, so each receiver needs its own heap object.
    for (QObject* receiver : qAsConst(m_vecReceivers))
        QCoreApplication::postEvent(receiver, new QEvent(type));
}

void LKAppSetting::StartAutoRefresh()
{
    // The active check matters because starting a running QTimer restarts its interval, and
    // repeated calls could keep putting off the tick.
    if (EditionTraits::Of(m_nCompany).HasAutoRefresh() && !m_pRefreshTimer->isActive())
        m_pRefreshTimer->start();
}

void LKAppSetting::StopAutoRefresh()
{
    if (m_pRefreshTimer->isActive())
        m_pRefreshTimer->stop();
}

bool LKAppSetting::IsAutoRefreshRunning() const
{
    return m_pRefreshTimer->isActive();
}

void LKAppSetting::HandleTimer()
{
    PostToReceivers(EVENT_AUTO_REFRESH);
}
