#include "core/LanguageTable.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

// Every text id the program asks for must have a text in every shipped language file. The
// ids come from two places: a list kept with this test (the ids the program's screens and
// statuses use) and a scan of the program sources for GetLangText(<n>), TextId(<n>) and
// constexpr arrays named k...TextIds.
class TestTextIds : public QObject
{
    Q_OBJECT

private:
    // id -> where it was found
    QMap<int, QString> m_mapIds;

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QStringList Texts(const QString& file)
    {
        return LanguageTable::ParseTexts(Read(QStringLiteral(TELVO_SOURCE_DIR "/Language/") + file));
    }

    void ScanSources()
    {
        const QRegularExpression call(QStringLiteral("\\b(?:GetLangText|TextId)\\s*\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpression array(
            QStringLiteral("\\bk\\w*TextIds\\s*(?:\\[[^\\]]*\\])?\\s*=\\s*\\{([^}]*)\\}"));
        // A negative entry in a table stands for "no text".
        const QRegularExpression number(QStringLiteral("(?<![-\\w])(\\d+)\\b"));
        const QRegularExpression comment(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QString root = QStringLiteral(TELVO_SOURCE_DIR);
        for (const char* folder : {"core", "app", "engine", "devicetable", "pages"})
        {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
            {
                const QString path = it.next();
                const QString text = QString::fromUtf8(Read(path)).remove(comment);
                const QString where = path.mid(root.size() + 1);
                for (auto m = call.globalMatch(text); m.hasNext();)
                    m_mapIds.insert(m.next().captured(1).toInt(), where);
                for (auto m = array.globalMatch(text); m.hasNext();)
                {
                    const QString body = m.next().captured(1);
                    for (auto n = number.globalMatch(body); n.hasNext();)
                        m_mapIds.insert(n.next().captured(1).toInt(), where);
                }
            }
        }
    }

private slots:
    void initTestCase()
    {
        const QList<QByteArray> lines = Read(QStringLiteral(TELVO_USED_IDS_FILE)).split('\n');
        for (const QByteArray& line : lines)
        {
            bool ok = false;
            const int id = line.split('\t').value(0).toInt(&ok);
            if (ok)
                m_mapIds.insert(id, QString::fromUtf8(line.mid(line.indexOf('\t') + 1)));
        }
        QVERIFY2(m_mapIds.size() > 250, "list of used text ids not found");
        ScanSources();
    }

    void everyIdHasText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ENU") << "ENU.xml";
        QTest::newRow("CHS") << "CHS.xml";
    }

    void everyIdHasText()
    {
        QFETCH(QString, file);
        const QStringList texts = Texts(file);
        QStringList missing;
        for (auto it = m_mapIds.cbegin(); it != m_mapIds.cend(); ++it)
        {
            if (texts.value(it.key()).trimmed().isEmpty())
                missing << QString("%1 (%2)").arg(it.key()).arg(it.value());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(file + ": no text for " + missing.join(", ")));
    }

    // Ids count the string elements, so the files must agree in length.
    void filesAlign()
    {
        const int enu = Texts("ENU.xml").size();
        QCOMPARE(Texts("CHS.xml").size(), enu);
        QVERIFY(enu > m_mapIds.lastKey());
    }
};

QTEST_GUILESS_MAIN(TestTextIds)
#include "tst_textids.moc"
