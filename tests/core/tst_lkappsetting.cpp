/*
 * Drives the settings object through its public calls and fields, using config files and language
 * files written into a temporary folder. A data-driven test usually builds a file with
 * ConfigNaming, hands it to Start, and compares the loaded fields, the bytes left on disk or the
 * texts from GetLangText. The folders and the two static overrides are set up before a test row
 * runs, and the singleton and language table are released after it, so rows do not see each
 * other's state. Change notices are posted events, so a test that counts them must call
 * sendPostedEvents before it looks at its Recorder.
 */
#include "core/EditionTable.h"
#include "core/LKAppSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace
{

// Every language file some edition uses; the test settings file names them in this order.
const QStringList kAllFiles = {"ENU.xml", "CHS.xml", "CHT.xml", "GER.xml", "RUS.xml", "ENG.xml",   "KOR.xml",
                               "JPN.xml", "TUR.xml", "PTB.xml", "FRA.xml", "ITA.xml", "KOR_53.xml"};

// Stands in for a window that listens to the settings object. It keeps the event types in order of
// arrival, so a test can check order and repeats as well as presence.
class Recorder : public QObject
{
public:
    QVector<int> m_vecTypes;

protected:
    // Qt routes events with types from QEvent::User upward here. Posted events arrive only when
    // the queue is flushed, so the list stays empty until the test calls sendPostedEvents.
    void customEvent(QEvent* event) override { m_vecTypes.append(event->type()); }
};

// A file that cannot be opened reads as empty, the same as an empty file. Tests about a file being
// absent therefore ask QFile::exists instead.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the content in place. A failure aborts the whole program through qFatal, because a test
// running on a half-made setup would report misleading results.
void WriteAll(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives the file's inode number, or 0 when stat fails. A file replaced by renaming another over it
// gets a different inode, so an unchanged number shows that no such save took place, even if the
// bytes would have been equal.
ino_t Inode(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Builds a settings file whose lang elements follow the order of files; cursel is an index into
// that order, not into the languages an edition offers. A null cursel or curpro leaves its element
// out, while a merely empty one would write an empty attribute. Defaults are "0", so tests about
// absent attributes must pass QByteArray() explicitly.
QByteArray ConfigNaming(const QStringList& files, int company, const QByteArray& cursel = "0",
                        const QByteArray& curpro = "0")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    if (!cursel.isNull())
        xml += "  <language cursel=\"" + cursel + "\"/>\n";
    for (const QString& f : files)
        xml += "  <lang name=\"" + f.toUtf8() + "\"/>\n";
    if (!curpro.isNull())
        xml += "  <protocol curpro=\"" + curpro + "\"/>\n";
    xml +=
        "  <Company>" + QByteArray::number(company) + "</Company>\n  <Version>V1.2.3</Version>\n</config>\n";
    return xml;
}

// Translates the offered languages into file names. m_vecLangIndex holds, for each offered
// position, an index into m_listLangFile; value() turns a bad index into an empty string, so it
// shows up as a failed comparison and not as an assertion.
QStringList Names(const LKAppSetting* s)
{
    QStringList names;
    for (int index : s->m_vecLangIndex)
        names << s->m_listLangFile.value(index);
    return names;
}

} // namespace

// Holds the test folders and the helpers that start a settings object on them. Private slots are
// run by Qt Test, with init before and cleanup after each function or data row.
class TestLKAppSetting : public QObject
{
    Q_OBJECT

private:
    // Deleted with its content when the test object goes, so the tests need not remove their own
    // files.
    QTemporaryDir m_tmp;
    QString m_strConfigDir;
    QString m_strProgramDir;
    // Numbers the folders of the current row. Because it grows in init, a config.xml or changed
    // language file left by one row is not found by the next.
    int m_nRun = 0;

    QString ConfigPath() const { return m_strConfigDir + "/config.xml"; }

    // Fresh settings object over the given settings file (none written when content is null).
    LKAppSetting* Start(const QByteArray& content)
    {
        // Without this, Instance would hand back the object of an earlier start, with its old
        // values. LoadConfig must then come before LoadLanguageTexts, since the settings decide
        // which language file is read.
        LKAppSetting::ReleaseInstance();
        // Null content leaves the disk alone, so the start uses whatever config.xml is already
        // there, or the one in the program folder, or none.
        if (!content.isNull())
            WriteAll(ConfigPath(), content);
        LKAppSetting* s = LKAppSetting::Instance();
        s->LoadConfig();
        s->LoadLanguageTexts();
        return s;
    }

    // Simulates closing and reopening the program on the same folders. The language table is
    // released too, so a text seen afterwards must come from the new load and cannot be a remnant
    // of the old one.
    LKAppSetting* Restart()
    {
        LKAppSetting::ReleaseInstance();
        ReleaseLanguageTable();
        return Start(QByteArray());
    }

private slots:
    // Makes a folder pair for this row: one for the user's settings, one for the program with its
    // language files. No config.xml is put in either, so a test decides for itself which of them
    // exists.
    void init()
    {
        ++m_nRun;
        m_strConfigDir = m_tmp.filePath(QString("cfg%1/Telvo").arg(m_nRun));
        m_strProgramDir = m_tmp.filePath(QString("prog%1").arg(m_nRun));
        QDir().mkpath(m_strProgramDir + "/Language");
        QDir().mkpath(m_strConfigDir);
        // Text 0 of each language file names the file, so a test sees which one is loaded.
        for (const QString& f : kAllFiles)
            WriteAll(m_strProgramDir + "/Language/" + f,
                     "<language><string>" + f.toUtf8() + "</string><string>one</string></language>");
        LKAppSetting::SetConfigDirOverride(m_strConfigDir);
        LKAppSetting::SetProgramDirOverride(m_strProgramDir);
    }

    // The texts live in a table that is released separately from the settings object, so both have
    // to go for the next row to start empty.
    void cleanup()
    {
        LKAppSetting::ReleaseInstance();
        ReleaseLanguageTable();
    }

    // Null overrides switch both folders back to their default places.
    void cleanupTestCase()
    {
        LKAppSetting::SetConfigDirOverride(QString());
        LKAppSetting::SetProgramDirOverride(QString());
    }

    // The second ReleaseInstance runs with no object left and must do no harm, and a later
    // Instance must be able to create one again.
    void instanceIsOne()
    {
        LKAppSetting* s = LKAppSetting::Instance();
        QCOMPARE(LKAppSetting::Instance(), s);
        LKAppSetting::ReleaseInstance();
        LKAppSetting::ReleaseInstance();
        QVERIFY(LKAppSetting::Instance() != nullptr);
    }

    // Clears the overrides that init has set; the next row's init sets them again, so the change
    // does not leak. The config path is compared only when XDG_CONFIG_HOME is set, while the
    // program folder is checked in both cases.
    void defaultPlaceIsXdgConfig()
    {
        LKAppSetting::SetConfigDirOverride(QString());
        LKAppSetting::SetProgramDirOverride(QString());
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (!xdg.isEmpty())
            QCOMPARE(LKAppSetting::ConfigFilePath(), xdg + "/Telvo/config.xml");
        QCOMPARE(LKAppSetting::ProgramDir(), QCoreApplication::applicationDirPath());
    }

    // Computes the expected defaults for codes -1 to 60 plus 100 and 100000, which makes 64 rows.
    // The gaps and out-of-range codes matter as much as the listed ones. Code 3, for example, is
    // in no group and so expects ENU.xml alone, protocols 0 and 1 with 0 current, and qt_en.qm.
    void editions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QVector<int>>("protocols");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("qmFile");

        struct Group
        {
            QVector<int> codes;
            QStringList languages;
        };
        // The order inside each language list is part of the expectation, because the first entry
        // is the default. Editions 0 and 13 offer the same two files, yet 0 starts in ENU.xml and
        // 13 in CHS.xml.
        const QList<Group> groups = {
            {{0, 47, 49}, {"ENU.xml", "CHS.xml"}},
            {{1}, {"CHT.xml"}},
            {{2}, {"GER.xml"}},
            {{4, 5, 11, 29, 50, 56}, {"RUS.xml", "ENU.xml"}},
            {{6, 15, 32}, {"RUS.xml"}},
            {{7, 8, 10, 12, 14, 16, 17, 57}, {"ENG.xml"}},
            {{13, 22, 36}, {"CHS.xml", "ENU.xml"}},
            {{18}, {"KOR.xml", "ENU.xml"}},
            {{19}, {"KOR.xml"}},
            {{20, 37, 38, 39}, {"ENG.xml", "KOR.xml", "JPN.xml"}},
            {{23}, {"TUR.xml"}},
            {{30}, {"CHS.xml"}},
            {{34}, {"ENG.xml", "KOR.xml"}},
            {{35}, {"PTB.xml", "ENG.xml"}},
            {{42}, {"KOR.xml", "ENG.xml"}},
            {{45}, {"PTB.xml"}},
            {{53}, {"ENG.xml", "KOR_53.xml", "CHS.xml"}},
            {{54}, {"ENU.xml", "FRA.xml", "ITA.xml"}},
            {{55}, {"RUS.xml", "ENG.xml"}},
        };
        // Looked up with the first language of an edition only, since these rows save no choice.
        // JPN.xml, FRA.xml and ITA.xml come first in no group and so need no entry here; a new
        // group starting with one of them would need one, or the expected name would be empty.
        const QMap<QString, QString> qm = {
            {"ENU.xml", "qt_en.qm"}, {"CHS.xml", "qt_zh_CN.qm"}, {"CHT.xml", "qt_zh_TW.qm"},
            {"GER.xml", "qt_de.qm"}, {"RUS.xml", "qt_ru.qm"},    {"ENG.xml", "qt_en.qm"},
            {"KOR.xml", "qt_ko.qm"}, {"KOR_53.xml", "qt_en.qm"}, {"TUR.xml", "qt_en.qm"},
            {"PTB.xml", "qt_en.qm"},
        };

        QVector<int> codes;
        for (int c = -1; c <= 60; ++c)
            codes << c;
        codes << 100 << 100000;
        for (int code : codes)
        {
            QStringList languages{"ENU.xml"};
            for (const Group& g : groups)
            {
                if (g.codes.contains(code))
                    languages = g.languages;
            }
            QVector<int> protocols{0, 1};
            int protocol = 0;
            // These editions offer both protocols but start with 1. That differs from the next
            // group, where 1 is the only one offered.
            if (QVector<int>{6, 11, 15, 29, 50}.contains(code))
                protocol = 1;
            if (QVector<int>{20, 22, 42}.contains(code))
            {
                protocols = {1};
                protocol = 1;
            }
            if (code == 47)
                protocols = {0};
            QTest::addRow("edition %d", code)
                << code << languages << protocols << protocol << qm.value(languages.first());
        }
    }

    // Passes null for cursel and curpro so that no saved choice hides the edition's own defaults.
    // The file names all languages in kAllFiles, so none drops out for lack of a name.
    void editions()
    {
        QFETCH(int, code);
        QFETCH(QStringList, languages);
        QFETCH(QVector<int>, protocols);
        QFETCH(int, protocol);
        QFETCH(QString, qmFile);

        LKAppSetting* s = Start(ConfigNaming(kAllFiles, code, QByteArray(), QByteArray()));
        QCOMPARE(s->m_nCompany, code);
        QCOMPARE(Names(s), languages);
        QCOMPARE(s->m_vecProtocol, protocols);
        QCOMPARE(s->m_nCurProtocol.load(), protocol);
        QCOMPARE(s->m_nCurLang, 0);
        QCOMPARE(s->m_strQmFile, qmFile);
        QCOMPARE(GetLangText(0), languages.first());
        QCOMPARE(s->m_strVersion, QString("V1.2.3"));

        const QString shared = EditionTable::SharedDefaultPassword();
        QVERIFY(!s->m_strDefaultUser.isEmpty());
        // Codes 4, 8 and 40 have a default password of their own, checked only for being present
        // and different from the shared one.
        if (code == 4 || code == 8 || code == 40)
            QVERIFY(s->m_strDefaultPwd != shared && !s->m_strDefaultPwd.isEmpty());
        else
            QCOMPARE(s->m_strDefaultPwd, shared);
        // Reads as: a second default password exists for code 33 and for no other row.
        QCOMPARE(s->m_strDefaultPwd2.isEmpty(), code != 33);
    }

    // Pairs a language file with the id of the text that shows its name. Several files can share
    // an id, as ENG.xml does with ENU.xml, and an unknown file falls back to 89.
    void languageNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("textId");
        QTest::newRow("ENU") << "ENU.xml" << 89;
        QTest::newRow("own English") << "ENG.xml" << 89;
        QTest::newRow("GER") << "GER.xml" << 90;
        QTest::newRow("Russian") << "RUS.xml" << 91;
        QTest::newRow("CHT") << "CHT.xml" << 92;
        QTest::newRow("CHS") << "CHS.xml" << 93;
        QTest::newRow("Korean") << "KOR.xml" << 94;
        QTest::newRow("Korean 53") << "KOR_53.xml" << 94;
        QTest::newRow("Turkish") << "TUR.xml" << 135;
        QTest::newRow("Japanese") << "JPN.xml" << 157;
        QTest::newRow("Portuguese") << "PTB.xml" << 170;
        QTest::newRow("French") << "FRA.xml" << 286;
        QTest::newRow("Italian") << "ITA.xml" << 287;
        QTest::newRow("unknown") << "XYZ.xml" << 89;
    }

    // The ids run parallel to the files named in the settings, not to the languages offered.
    // Edition 0 does not offer GER.xml, yet naming it still yields {89, 90}.
    void languageNames()
    {
        QFETCH(QString, file);
        QFETCH(int, textId);
        LKAppSetting* s = Start(ConfigNaming({"ENU.xml", file}, 0));
        QCOMPARE(s->m_vecLangNameId, (QVector<int>{89, textId}));
    }

    // The saved index first selects a file and then the matching translation. In edition 54,
    // cursel 10 is FRA.xml, the second offered language, hence qt_fr.qm. KOR_53.xml at index 12
    // maps to qt_en.qm, unlike KOR.xml at 6.
    void qtTranslationOfCurrentLanguage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("cursel");
        QTest::addColumn<QString>("qmFile");
        // File indexes refer to kAllFiles.
        QTest::newRow("0 CHS") << 0 << QByteArray("1") << "qt_zh_CN.qm";
        QTest::newRow("0 ENU") << 0 << QByteArray("0") << "qt_en.qm";
        QTest::newRow("20 JPN") << 20 << QByteArray("7") << "qt_ja.qm";
        QTest::newRow("18 KOR") << 18 << QByteArray("6") << "qt_ko.qm";
        QTest::newRow("53 own KOR") << 53 << QByteArray("12") << "qt_en.qm";
        QTest::newRow("54 FRA") << 54 << QByteArray("10") << "qt_fr.qm";
        QTest::newRow("54 ITA") << 54 << QByteArray("11") << "qt_it.qm";
        QTest::newRow("4 RUS") << 4 << QByteArray("4") << "qt_ru.qm";
    }

    // The translation name is settled at loading. Switching to another offered position
    // afterwards, 1 from 0 or 0 from any other, must leave it as it was.
    void qtTranslationOfCurrentLanguage()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, cursel);
        QFETCH(QString, qmFile);
        LKAppSetting* s = Start(ConfigNaming(kAllFiles, code, cursel));
        QCOMPARE(s->m_strQmFile, qmFile);
        // A later language change does not change it.
        s->SetLanguage(s->m_nCurLang == 0 ? 1 : 0);
        QCOMPARE(s->m_strQmFile, qmFile);
    }

    // Shows how a saved file index becomes a position among the offered languages, and what
    // happens when it cannot. Unusable values fall back to position 0 without an error, and a
    // saved protocol counts only if the edition offers it.
    void savedValues_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("cursel");
        QTest::addColumn<QByteArray>("curpro");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("protocol");

        // Default-constructed, so it is null and ConfigNaming omits the element altogether.
        const QByteArray none; // attribute absent
        QTest::newRow("no cursel, no curpro") << 0 << none << none << 0 << 0;
        QTest::newRow("cursel CHS") << 0 << QByteArray("1") << none << 1 << 0;
        // Index 5 is ENG.xml, a file that exists and is named, but that edition 0 does not offer.
        QTest::newRow("cursel matches no position") << 0 << QByteArray("5") << none << 0 << 0;
        QTest::newRow("cursel beyond every name") << 0 << QByteArray("99") << none << 0 << 0;
        QTest::newRow("cursel negative") << 0 << QByteArray("-1") << none << 0 << 0;
        QTest::newRow("cursel not a number") << 0 << QByteArray("x") << none << 0 << 0;
        // Index 0 is ENU.xml. Edition 13 offers CHS.xml first and ENU.xml second, so the position
        // is 1 although the saved number is 0.
        QTest::newRow("cursel second position of 13") << 13 << QByteArray("0") << none << 1 << 0;
        QTest::newRow("curpro 1") << 0 << none << QByteArray("1") << 0 << 1;
        QTest::newRow("curpro 2 counts as 0") << 0 << none << QByteArray("2") << 0 << 0;
        // Edition 6 starts with protocol 1 when nothing is saved, so this row proves that a saved
        // 0 is told apart from no value.
        QTest::newRow("curpro 0 in edition 6") << 6 << none << QByteArray("0") << 0 << 0;
        QTest::newRow("no curpro in edition 6") << 6 << none << none << 0 << 1;
        QTest::newRow("edition 47 saved 1 not offered") << 47 << none << QByteArray("1") << 0 << 0;
        QTest::newRow("edition 20 saved 0 not offered") << 20 << none << QByteArray("0") << 0 << 1;
    }

    void savedValues()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, cursel);
        QFETCH(QByteArray, curpro);
        QFETCH(int, position);
        QFETCH(int, protocol);
        LKAppSetting* s = Start(ConfigNaming(kAllFiles, code, cursel, curpro));
        QCOMPARE(s->m_nCurLang, position);
        QCOMPARE(s->m_nCurProtocol.load(), protocol);
    }

    // Covers how the reader treats the XML itself, whatever the edition. In the expected values,
    // -1 stands for no saved protocol, and 0 for a missing or unreadable company.
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("company");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("savedProtocol");
        QTest::addColumn<QString>("version");

        QTest::newRow("element names do not matter")
            << QByteArray("<a><b cursel=\"0\"/><c><d name=\"ENU.xml\"/></c><e curpro=\"1\"/>"
                          "<Company>13</Company><Version>V2</Version></a>")
            << 13 << QStringList{"ENU.xml"} << 1 << "V2";
        // One element gives one attribute: cursel wins over name, and name over curpro. The file
        // list therefore stays empty here and the saved protocol stays -1.
        QTest::newRow("cursel hides the other attributes")
            << QByteArray("<a><x cursel=\"1\" name=\"CHS.xml\" curpro=\"1\"/></a>") << 0 << QStringList{}
            << -1 << "";
        QTest::newRow("name hides curpro") << QByteArray("<a><x name=\"CHS.xml\" curpro=\"1\"/></a>") << 0
                                           << QStringList{"CHS.xml"} << -1 << "";
        QTest::newRow("company not a number")
            << QByteArray("<a><Company>abc</Company></a>") << 0 << QStringList{} << -1 << "";
        QTest::newRow("company with blanks")
            << QByteArray("<a><Company> 30 </Company></a>") << 30 << QStringList{} << -1 << "";
        // The second l tag is not closed, so parsing stops there. Company and CHS.xml were read
        // before that point and are kept; ENU.xml and the version are lost.
        QTest::newRow("xml error keeps what was read")
            << QByteArray("<a><Company>22</Company><l name=\"CHS.xml\"/><l name=\"ENU.xml\" "
                          "<Version>V</Version></a>")
            << 22 << QStringList{"CHS.xml"} << -1 << "";
        QTest::newRow("xml error at once") << QByteArray("<<<") << 0 << QStringList{} << -1 << "";
        // A refused name still takes a slot, as an empty string, so ENU.xml keeps index 6.
        // Dropping the slots would shift later files, and a saved cursel would then select the
        // wrong language.
        QTest::newRow("names refused but counted")
            << QByteArray("<a><l name=\"../CHS.xml\"/><l name=\"/etc/passwd\"/><l name=\"sub/ENU.xml\"/>"
                          "<l name=\"..\"/><l name=\"a\\b.xml\"/><l name=\"\"/><l name=\"ENU.xml\"/></a>")
            << 0 << QStringList{"", "", "", "", "", "", "ENU.xml"} << -1 << "";
    }

    void parsing()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, company);
        QFETCH(QStringList, files);
        QFETCH(int, savedProtocol);
        QFETCH(QString, version);
        LKAppSetting* s = Start(content);
        QCOMPARE(s->m_nCompany, company);
        QCOMPARE(s->m_listLangFile, files);
        // Both lists are indexed by the same file number, so refused and unknown names need an
        // entry too.
        QCOMPARE(s->m_vecLangNameId.size(), files.size());
        QCOMPARE(s->m_nSavedProtocol, savedProtocol);
        QCOMPARE(s->m_strVersion, version);
    }

    // A name is accepted only as a plain file name. Either kind of slash, a bare "..", an empty
    // name and a control character are turned down, while an underscore is fine.
    void safeLanguageFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "ENU.xml" << true;
        QTest::newRow("own") << "KOR_53.xml" << true;
        QTest::newRow("parent") << "../ENU.xml" << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("sub folder") << "x/ENU.xml" << false;
        QTest::newRow("backslash") << "..\\ENU.xml" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("control") << "EN\nU.xml" << false;
    }

    void safeLanguageFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(LKAppSetting::IsSafeLanguageFileName(name), safe);
    }

    void refusedNameNeverLoaded()
    {
        // The saved language points at a refused name: ENU.xml is used.
        LKAppSetting* s =
            Start("<a><language cursel=\"1\"/><l name=\"ENU.xml\"/><l name=\"../CHS.xml\"/></a>");
        QCOMPARE(s->CurrentLanguageFile(), QString("ENU.xml"));
        QCOMPARE(GetLangText(0), QString("ENU.xml"));
        // The path builder applies the same rule by itself: a refused name becomes the path of
        // ENU.xml, so a caller that skipped the name check still stays in the Language folder.
        QCOMPARE(s->LanguageFilePath("../../x.xml"), m_strProgramDir + "/Language/ENU.xml");
    }

    // Neither folder holds a config.xml, so the offered lists remain empty even though code 0
    // normally has entries. The object must stay usable: setters still notify, and nothing they do
    // may create the settings file.
    void missingEverywhere()
    {
        LKAppSetting* s = Start(QByteArray());
        QCOMPARE(s->m_nCompany, 0);
        QVERIFY(s->m_listLangFile.isEmpty());
        QVERIFY(s->m_vecLangIndex.isEmpty());
        QVERIFY(s->m_vecProtocol.isEmpty());
        QCOMPARE(s->m_nCurProtocol.load(), 0);
        QVERIFY(s->m_strQmFile.isEmpty());
        QCOMPARE(s->m_strDefaultPwd, EditionTable::SharedDefaultPassword());
        // Texts still come from ENU.xml rather than nothing.
        QCOMPARE(GetLangText(0), QString("ENU.xml"));
        QVERIFY(QFileInfo(m_strConfigDir).isDir());

        Recorder r;
        s->AddReceiver(&r);
        s->SetLanguage(0);
        s->SetProtocol(0);
        s->SaveConfig();
        QCoreApplication::sendPostedEvents();
        // One event for each setter, in call order; SaveConfig adds none.
        QCOMPARE(r.m_vecTypes, (QVector<int>{EVENT_LANGUAGE_CHANGED, EVENT_PROTOCOL_CHANGED}));
        QVERIFY(!QFile::exists(ConfigPath()));
    }

    // The file is valid but names no language, so nothing edition 0 offers can be matched and the
    // current file index is -1. With no index to write, a save leaves cursel at 3 and still turns
    // curpro from 1 to 0.
    void emptyLanguageList()
    {
        LKAppSetting* s =
            Start("<a><language cursel=\"3\"/><protocol curpro=\"1\"/><Company>0</Company></a>");
        QVERIFY(s->m_vecLangIndex.isEmpty());
        QCOMPARE(s->CurrentLanguageFileIndex(), -1);
        QCOMPARE(s->CurrentLanguageFile(), QString("ENU.xml"));
        QCOMPARE(GetLangText(0), QString("ENU.xml"));
        s->SetLanguage(0);
        s->SetProtocol(0);
        // cursel stays, curpro follows the new protocol.
        QCOMPARE(ReadAll(ConfigPath()),
                 QByteArray("<a><language cursel=\"3\"/><protocol curpro=\"0\"/><Company>0</Company></a>"));
    }

    void languageNotNamedIsLeftOut()
    {
        // Edition 20 offers ENG, KOR, JPN; the file names only JPN and ENG.
        LKAppSetting* s = Start(ConfigNaming({"JPN.xml", "ENG.xml"}, 20, "0"));
        // Edition order wins over file order, and KOR.xml drops out without leaving a gap. Saved
        // index 0 is JPN.xml, which is now position 1.
        QCOMPARE(Names(s), (QStringList{"ENG.xml", "JPN.xml"}));
        QCOMPARE(s->m_nCurLang, 1);
        QCOMPARE(GetLangText(0), QString("JPN.xml"));
    }

    // With no settings file for the user, the one in the program folder is copied byte for byte
    // and then loaded. Its cursel 1 is CHS.xml, the first language of edition 13.
    void copiedFromProgramFolderOnce()
    {
        const QByteArray defaults = ConfigNaming({"ENU.xml", "CHS.xml"}, 13, "1");
        WriteAll(m_strProgramDir + "/config.xml", defaults);
        LKAppSetting* s = Start(QByteArray());
        QCOMPARE(ReadAll(ConfigPath()), defaults);
        QCOMPARE(s->m_nCompany, 13);
        QCOMPARE(GetLangText(0), QString("CHS.xml"));

        // Once there, the user's file wins and is never overwritten by the copy.
        WriteAll(ConfigPath(), ConfigNaming({"ENU.xml"}, 30));
        s = Restart();
        QCOMPARE(s->m_nCompany, 30);
        QCOMPARE(ReadAll(ConfigPath()), ConfigNaming({"ENU.xml"}, 30));
    }

    // The input mixes CRLF line ends, a comment, odd spacing, both quote styles and attributes
    // whose names merely end in cursel or curpro. A save may change just the digits of the real
    // attributes, so parsing and writing the XML out again would fail here.
    void rewriteKeepsEveryOtherByte()
    {
        const QByteArray original = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "<!-- kept as it is -->\r\n"
                                    "<cfg a=\"1\">\r\n"
                                    "  <note mycursel=\"7\" xcurpro=\"7\"/>\r\n"
                                    "  <language   cursel = \"0\"  extra='x'/>\r\n"
                                    "\t<lang name=\"ENU.xml\"/><lang name=\"CHS.xml\"/>\r\n"
                                    "  <protocol curpro=\"0\"></protocol>\r\n"
                                    "  <Company>0</Company><Version>V9</Version>\r\n"
                                    "</cfg>\r\n";
        LKAppSetting* s = Start(original);
        s->SetLanguage(1);
        QByteArray expected = original;
        // The replacement hits a single place, because the look-alike attributes hold 7 and not 0.
        expected.replace("cursel = \"0\"", "cursel = \"1\"");
        QCOMPARE(ReadAll(ConfigPath()), expected);
        QCOMPARE(GetLangText(0), QString("CHS.xml"));

        s->SetProtocol(1);
        expected.replace(" curpro=\"0\"", " curpro=\"1\"");
        QCOMPARE(ReadAll(ConfigPath()), expected);

        // The next start restores both.
        s = Restart();
        QCOMPARE(s->m_nCurLang, 1);
        QCOMPARE(s->m_nCurProtocol.load(), 1);
        QCOMPARE(GetLangText(0), QString("CHS.xml"));
    }

    // Uses eleven names so that the saved index goes from two digits to one. CHS.xml is index 10
    // and ENU.xml is 9, so the new file is one byte shorter; a save that kept the old length would
    // leave a stray byte at the end.
    void rewriteShortensFile()
    {
        QStringList files;
        for (int i = 0; i < 9; ++i)
            files << QString("X%1.xml").arg(i);
        files << "ENU.xml"
              << "CHS.xml"; // indexes 9 and 10
        const QByteArray original = ConfigNaming(files, 0, "10");
        LKAppSetting* s = Start(original);
        QCOMPARE(s->m_nCurLang, 1);
        s->SetLanguage(0);
        QByteArray expected = original;
        expected.replace("cursel=\"10\"", "cursel=\"9\"");
        const QByteArray written = ReadAll(ConfigPath());
        QCOMPARE(written, expected);
        QCOMPARE(written.size(), original.size() - 1);
    }

    // Opens the file before the save and reads it only afterwards. A descriptor stays tied to the
    // old file when a new one is renamed over its path, so it still yields the original bytes;
    // writing in place would show the new ones.
    void rewriteIsAtomic()
    {
        const QByteArray original = ConfigNaming({"ENU.xml", "CHS.xml"}, 0);
        LKAppSetting* s = Start(original);
        QFile before(ConfigPath());
        QVERIFY(before.open(QIODevice::ReadOnly));
        s->SetLanguage(1);
        // The old file was replaced, not written in place: a reader of it sees it whole.
        QCOMPARE(before.readAll(), original);
        QCOMPARE(ReadAll(ConfigPath()), QByteArray(original).replace("cursel=\"0\"", "cursel=\"1\""));
    }

    // A save edits an existing file only. If the user removes it while the program runs, choices
    // last for the session and the file does not reappear.
    void rewriteNeverCreatesFile()
    {
        LKAppSetting* s = Start(ConfigNaming({"ENU.xml", "CHS.xml"}, 0));
        QVERIFY(QFile::remove(ConfigPath()));
        s->SetLanguage(1);
        s->SetProtocol(1);
        QVERIFY(!QFile::exists(ConfigPath()));
        QCOMPARE(s->m_nCurLang, 1); // kept in memory
        QCOMPARE(s->m_nCurProtocol.load(), 1);
    }

    void saveLeftoversRemovedAtStart()
    {
        // What a save killed between writing and renaming leaves, beside look-alikes that
        // are not its own to remove.
        const QByteArray config = ConfigNaming({"ENU.xml"}, 0);
        WriteAll(ConfigPath(), config);
        // A leftover is the settings file name, a dot and exactly six letters, in either case.
        const QStringList leftovers = {"config.xml.AbCdEf", "config.xml.qSeiZL"};
        // Each name misses the pattern in one respect: five or seven letters, a digit, another
        // suffix, another base name, a capital C, a trailing tilde, or an underscore where the
        // first dot belongs.
        const QStringList kept = {"config.xml.AbCdE",   "config.xml.AbCdEfG", "config.xml.AbC1Ef",
                                  "config.xml.bak",     "other.xml.AbCdEf",   "Config.xml.AbCdEf",
                                  "config.xml.AbCdEf~", "config_xml.AbCdEf"};
        for (const QString& name : leftovers + kept)
            WriteAll(m_strConfigDir + "/" + name, "partial");
        // A link, a folder, another user's file (when the test can make one) and a file in a
        // subfolder keep their names too.
        const QString target = m_tmp.filePath(QString("target%1").arg(m_nRun));
        WriteAll(target, "target");
        // The link's own name fits the pattern, so only its being a link protects it. The content
        // of its target is compared at the end as well.
        QVERIFY(QFile::link(target, m_strConfigDir + "/config.xml.LinkLk"));
        QVERIFY(QDir().mkpath(m_strConfigDir + "/config.xml.FolDer"));
        QVERIFY(QDir().mkpath(m_strConfigDir + "/sub"));
        WriteAll(m_strConfigDir + "/sub/config.xml.AbCdEf", "partial");
        QStringList special = {"config.xml.LinkLk", "config.xml.FolDer", "sub/config.xml.AbCdEf"};
        // Only root may give a file away, so the check for a file of another owner is left out for
        // ordinary users.
        if (::geteuid() == 0)
        {
            const QString foreign = m_strConfigDir + "/config.xml.OtHeRs";
            WriteAll(foreign, "partial");
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
            special << "config.xml.OtHeRs";
        }

        // Null content keeps the config.xml written above. It must survive the cleaning and still
        // load.
        LKAppSetting* s = Start(QByteArray());
        QCOMPARE(s->m_strVersion, QString("V1.2.3"));
        QCOMPARE(ReadAll(ConfigPath()), config);
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(m_strConfigDir + "/" + name), qPrintable(name));
        for (const QString& name : kept + special)
            QVERIFY2(QFileInfo::exists(m_strConfigDir + "/" + name), qPrintable(name));
        QCOMPARE(ReadAll(target), QByteArray("target"));
    }

    // Saving replaces existing attribute values and does not insert new elements. Without cursel
    // and curpro the file stays identical, while the choices hold in memory.
    void missingAttributesStayInMemory()
    {
        const QByteArray original = ConfigNaming({"ENU.xml", "CHS.xml"}, 0, QByteArray(), QByteArray());
        LKAppSetting* s = Start(original);
        s->SetLanguage(1);
        s->SetProtocol(1);
        QCOMPARE(ReadAll(ConfigPath()), original);
        QCOMPARE(s->m_nCurLang, 1);
        QCOMPARE(s->m_nCurProtocol.load(), 1);
    }

    // Choosing what is already current must post its event but do no work. Three things prove it:
    // the inode shows no save, the old text shows no reload although CHS.xml was changed on disk,
    // and the recorder shows one event per call, including the two calls with impossible
    // positions.
    void sameChoiceOnlyPosts()
    {
        LKAppSetting* s = Start(ConfigNaming({"ENU.xml", "CHS.xml"}, 0, "1", "1"));
        Recorder r;
        s->AddReceiver(&r);
        const ino_t inode = Inode(ConfigPath());
        // Changed on disk after loading: a reload would show it.
        WriteAll(m_strProgramDir + "/Language/CHS.xml", "<l><string>changed</string></l>");

        s->SetLanguage(1);
        s->SetProtocol(1);
        s->SetLanguage(7);  // no such position
        s->SetProtocol(-1); // no such position
        QCoreApplication::sendPostedEvents();
        QCOMPARE(GetLangText(0), QString("CHS.xml"));
        QCOMPARE(Inode(ConfigPath()), inode);
        QCOMPARE(r.m_vecTypes, (QVector<int>{EVENT_LANGUAGE_CHANGED, EVENT_PROTOCOL_CHANGED,
                                             EVENT_LANGUAGE_CHANGED, EVENT_PROTOCOL_CHANGED}));
    }

    // The three editions that offer protocol 1 and nothing else.
    void singleProtocolEditions_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("20") << 20;
        QTest::newRow("22") << 22;
        QTest::newRow("42") << 42;
    }

    // Position 0 of the list {1} is protocol 1, which is already current. Asking for 0 therefore
    // neither switches to protocol 0 nor touches the file.
    void singleProtocolEditions()
    {
        QFETCH(int, code);
        const QByteArray original = ConfigNaming(kAllFiles, code, "0", "1");
        LKAppSetting* s = Start(original);
        QCOMPARE(s->m_vecProtocol, QVector<int>{1});
        s->SetProtocol(0);
        QCOMPARE(s->m_nCurProtocol.load(), 1);
        QCOMPARE(ReadAll(ConfigPath()), original);
    }

    // The search protocol is separate from the current one: it starts at 0 even though edition 42
    // runs on protocol 1. Setting it posts no event and writes nothing.
    void searchProtocolIsNotSaved()
    {
        const QByteArray original = ConfigNaming(kAllFiles, 42);
        LKAppSetting* s = Start(original);
        Recorder r;
        s->AddReceiver(&r);
        QCOMPARE(s->m_nSearchProto, 0);
        s->SetSearchProtocol(1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(s->m_nSearchProto, 1);
        QVERIFY(r.m_vecTypes.isEmpty());
        QCOMPARE(ReadAll(ConfigPath()), original);
    }

    // Receivers are kept in the order they were added, without duplicates or null. The duplicate
    // add of a matters because it would otherwise get each event twice and its list would not
    // match that of b.
    void receivers()
    {
        LKAppSetting* s = Start(ConfigNaming({"ENU.xml", "CHS.xml"}, 47));
        Recorder a, b;
        s->AddReceiver(&a);
        s->AddReceiver(&b);
        s->AddReceiver(&a); // ignored
        s->AddReceiver(nullptr);
        QCOMPARE(s->Receivers(), (QVector<QObject*>{&a, &b}));

        s->SetLanguage(1);
        s->SetProtocol(0);
        // Called directly in place of waiting for the refresh timer; it posts the third event
        // type.
        s->HandleTimer();
        QCoreApplication::sendPostedEvents();
        const QVector<int> all{EVENT_LANGUAGE_CHANGED, EVENT_PROTOCOL_CHANGED, EVENT_AUTO_REFRESH};
        QCOMPARE(a.m_vecTypes, all);
        QCOMPARE(b.m_vecTypes, all);

        s->RemoveReceiver(&b);
        s->RemoveReceiver(&b);
        {
            // The list holds plain pointers, so a receiver has to be taken out before it is
            // destroyed. The next SetLanguage would otherwise post to an object that no longer
            // exists.
            Recorder gone;
            s->AddReceiver(&gone);
            s->RemoveReceiver(&gone);
        }
        s->SetLanguage(0);
        QCoreApplication::sendPostedEvents();
        // Three events from before plus the last language change. The count for b stays at 3
        // because it was removed earlier.
        QCOMPARE(a.m_vecTypes.size(), 4);
        QCOMPARE(b.m_vecTypes.size(), 3);
        QCOMPARE(s->Receivers(), QVector<QObject*>{&a});
    }

    // Only edition 47 refreshes by itself. Editions 0 and 49 offer the same languages, which shows
    // that the language group does not decide it.
    void autoRefresh_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("runs");
        QTest::newRow("47") << 47 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("49") << 49 << false;
    }

    // Starting twice must be harmless. The timer exists with its 5000 ms interval even where it is
    // not allowed to run, and stopping it is valid in both cases.
    void autoRefresh()
    {
        QFETCH(int, code);
        QFETCH(bool, runs);
        LKAppSetting* s = Start(ConfigNaming(kAllFiles, code));
        s->StartAutoRefresh();
        s->StartAutoRefresh();
        QCOMPARE(s->IsAutoRefreshRunning(), runs);
        QCOMPARE(s->m_pRefreshTimer->interval(), 5000);
        QVERIFY(!s->m_pRefreshTimer->isSingleShot());
        s->StopAutoRefresh();
        QVERIFY(!s->IsAutoRefreshRunning());
    }

    // Elements in the settings file take precedence over the edition's defaults.
    void credentialsOverridable()
    {
        LKAppSetting* s =
            Start("<a><Company>33</Company><DefaultUser>root</DefaultUser>"
                  "<DefaultPassword>p1</DefaultPassword><DefaultPassword2>p2</DefaultPassword2></a>");
        QCOMPARE(s->m_strDefaultUser, QString("root"));
        QCOMPARE(s->m_strDefaultPwd, QString("p1"));
        QCOMPARE(s->m_strDefaultPwd2, QString("p2"));

        // An element that is present but empty counts as a value: it blanks the second password
        // that edition 33 would otherwise have. The absent DefaultUser falls back to the default.
        s = Start("<a><Company>33</Company><DefaultPassword2></DefaultPassword2></a>");
        QCOMPARE(s->m_strDefaultUser, EditionTable::DefaultUser());
        QCOMPARE(s->m_strDefaultPwd2, QString());
    }

    // Workers read the protocol and texts while the GUI thread changes them.
    void readsFromOtherThreads()
    {
        LKAppSetting* s = Start(ConfigNaming({"ENU.xml", "CHS.xml"}, 0));
        // The reader only counts problems, and the check waits until it has been joined. A failing
        // QCOMPARE returns from its function, which inside the loop below would destroy a running
        // std::thread and end the program.
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        std::thread reader(
            [&]
            {
                while (!stop.load())
                {
                    const int p = s->m_nCurProtocol.load();
                    const QString t = GetLangText(0);
                    // Either old or new value is right, since the reader is not in step with the
                    // changes. An empty or mixed text, as might appear halfway through a reload,
                    // counts as bad.
                    if ((p != 0 && p != 1) ||
                        (t != QLatin1String("ENU.xml") && t != QLatin1String("CHS.xml")))
                        ++bad;
                }
            });
        // The first pass selects what is already current; from i = 1 on, both values flip each
        // time, so nearly every call reloads the texts or rewrites the file while the reader runs.
        for (int i = 0; i < 100; ++i)
        {
            s->SetLanguage(i % 2);
            s->SetProtocol(i % 2);
        }
        stop = true;
        // The reader uses s and the language table, so it must have ended before cleanup releases
        // them.
        reader.join();
        QCOMPARE(bad.load(), 0);
    }
};

// Supplies a main with a QCoreApplication and no GUI, which is enough for posted events and
// timers. The moc include after it is needed because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestLKAppSetting)
#include "tst_lkappsetting.moc"
