/*
 * Tests the table that maps a text id to the string at that position in an XML language file.
 * ParseTexts() is checked directly on bytes; the other tests write small files to a temporary
 * folder and go through the create, reload, look up and release functions. Those functions work on
 * one table shared by the whole process, so cleanup() releases it between tests. The last test
 * reads from several threads while the table is being reloaded.
 */
#include "core/LanguageTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

class TestLanguageTable : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Truncates, so a name can be used again, as b.xml is for each bounds() row. The file is
    // closed on return, which puts the content on disk before a caller hands the path to the
    // table. A failed or short write aborts the run, since later checks would mean nothing.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The position in the list becomes the text id: {"t0", "t1"} gives id 1 the text "t1". Texts
    // go in unescaped, so they must not contain & or <.
    static QByteArray Strings(const QStringList& texts)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n";
        for (const QString& t : texts)
            xml += "  <string>" + t.toUtf8() + "</string>\n";
        return xml + "</language>\n";
    }

private slots:
    // Qt Test calls this after each test function and each data row. bounds() relies on it,
    // because it starts by expecting that no table exists.
    void cleanup() { ReleaseLanguageTable(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("texts");

        // Ids count the string elements in document order at any depth. The empty element keeps
        // its place as id 2, so "three" is id 3, and the other element takes no id. Dropping empty
        // texts would shift the ids after them.
        QTest::newRow("nested parents, document order")
            << QByteArray("<a><string>zero</string><b><c><string>one</string></c></b><string/>"
                          "<other>x</other><string>three</string></a>")
            << QStringList{"zero", "one", "", "three"};
        QTest::newRow("entities resolved, attributes ignored")
            << QByteArray("<l><string id=\"9\">a &amp; b &lt;c&gt; &#x4E2D;</string></l>")
            << QStringList{QString::fromUtf8("a & b <c> 中")};
        QTest::newRow("utf-8 and surrounding blanks kept")
            << QByteArray("<l><string>Version: </string><string>欢迎</string></l>")
            << QStringList{"Version: ", QString::fromUtf8("欢迎")};
        // Neither the partial "b" nor the later, well-formed "c" is kept, so the ids from 1 on
        // have no text.
        QTest::newRow("child element in a string ends the reading")
            << QByteArray("<l><string>a</string><string>b<i>x</i></string><string>c</string></l>")
            << QStringList{"a"};
        QTest::newRow("broken document keeps texts before the error")
            << QByteArray("<l><string>a</string><string>b</string><oops") << QStringList{"a", "b"};
        QTest::newRow("not xml") << QByteArray("\xff\xfe garbage") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void parse()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, texts);
        QCOMPARE(LanguageTable::ParseTexts(content), texts);
    }

    void bounds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // Three texts make 0 to 2 the valid ids. Id 3 is the first one past the end, and the
        // negative rows need a lower bound check as well.
        QTest::newRow("first") << 0 << "t0";
        QTest::newRow("last") << 2 << "t2";
        QTest::newRow("minus one") << -1 << "";
        QTest::newRow("count") << 3 << "";
        QTest::newRow("far beyond") << 100000 << "";
        QTest::newRow("int min") << std::numeric_limits<int>::min() << "";
    }

    void bounds()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(GetLangText(id), QString()); // no table yet
        CreateLanguageTable(Write("b.xml", Strings({"t0", "t1", "t2"})));
        QCOMPARE(GetLangText(id), text);
        ReleaseLanguageTable();
        QCOMPARE(GetLangText(id), QString());
        ReleaseLanguageTable(); // second release is harmless
    }

    void missingFileAtStartGivesEmptyTable()
    {
        // A missing file is not fatal at the start: lookups give an empty text, and a later reload
        // can still fill the table.
        CreateLanguageTable(m_dir.filePath("none.xml"));
        QCOMPARE(GetLangText(0), QString());
        ReloadLanguageTable(Write("ok.xml", Strings({"x"})));
        QCOMPARE(GetLangText(0), QString("x"));
    }

    void reloadReplacesOrKeeps()
    {
        CreateLanguageTable(Write("a.xml", Strings({"a0", "a1", "a2"})));
        ReloadLanguageTable(Write("b.xml", Strings({"b0"})));
        QCOMPARE(GetLangText(0), QString("b0"));
        QCOMPARE(GetLangText(1), QString()); // shorter file: missing ids are empty

        // A reload that cannot find its file keeps the texts already loaded, so "b0" must survive.
        ReloadLanguageTable(m_dir.filePath("missing.xml"));
        QCOMPARE(GetLangText(0), QString("b0"));
    }

    // Readers on other threads see either the old or the new list, never a mix or a torn one.
    void concurrentReadsDuringReloads()
    {
        // Both files hold the same number of texts, so each id read has a text in either list and
        // an empty result is an error.
        const int n = 200;
        QStringList a, b;
        for (int i = 0; i < n; ++i)
        {
            a << QString("a%1").arg(i);
            b << QString("b%1").arg(i);
        }
        const QString pathA = Write("ca.xml", Strings(a));
        const QString pathB = Write("cb.xml", Strings(b));
        CreateLanguageTable(pathA);

        std::atomic<bool> stop{false};
        // Readers only count mismatches; the check itself is made on the test's own thread once
        // they have ended.
        std::atomic<int> bad{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
        {
            // The thread number is captured by value because the loop variable changes while the
            // threads run. It also sets each reader's first id, so the four start at different
            // texts.
            readers.emplace_back(
                [&, t]
                {
                    int i = t;
                    while (!stop.load())
                    {
                        const QString s = GetLangText(i % n);
                        const QString tail = QString::number(i % n);
                        // For id 5 only "a5" and "b5" are accepted, so an empty, damaged or
                        // misplaced text counts as bad.
                        if (s != QLatin1Char('a') + tail && s != QLatin1Char('b') + tail)
                            ++bad;
                        ++i;
                    }
                });
        }
        // The table starts with file A and round 0 loads B, so each reload really swaps the list.
        for (int r = 0; r < 200; ++r)
            ReloadLanguageTable(r % 2 ? pathA : pathB);
        // The flag must be set before joining, or the readers would never leave their loops.
        // Joining comes before the check, so the count is final and no reader is left when
        // cleanup() releases the table.
        stop = true;
        for (auto& t : readers)
            t.join();
        QCOMPARE(bad.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
