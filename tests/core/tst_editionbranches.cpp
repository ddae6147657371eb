/*
 * Scans the program's source text for lines that compare an edition code, or read it from the
 * settings object, outside the files allowed to do so. Four comparison patterns and one reader
 * pattern do the matching, each on a line already stripped of its // comment. patterns() tries
 * them on sample lines, and tablesExist() checks that the allowed files are there.
 * noBranchOutsideTables() then walks the source folders, gathers each offending line and fails at
 * the end if there are any. Paths are relative to TELVO_SOURCE_DIR.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Keeps every branch on the edition code inside the edition tables: the rest of the program
// asks EditionTraits (or one of the per-widget tables) a named question and never compares a
// code itself.
namespace
{

// The tables that may compare edition codes.
const char* const kTables[] = {
    "core/EditionTraits.cpp",
    "core/EditionTable.cpp",
    "app/ShellEdition.cpp",
    "app/ToolBarEdition.cpp",
    "devicetable/core/ColumnSets.cpp",
    "pages/search/SearchPanelEdition.cpp",
    "pages/config/ChangePasswordEdition.cpp",
};

// The only files that may read the settings object's code directly.
const char* const kCodeReaders[] = {"core/LKAppSetting.h", "core/LKAppSetting.cpp", "core/EditionTraits.cpp"};

// Folders under the source root, searched with their subfolders. The tests folder is not among
// them, so the sample lines in patterns_data() never count as findings.
const char* const kFolders[] = {"app", "core", "devicetable", "engine", "pages", "platform"};

// Something that holds an edition code: edition, m_nEdition, Edition(), m_nCompany, Code().
const QString kCode = QStringLiteral(R"((?:\b\w*(?:[Ee]dition|Company)\w*(?:\(\))?|\b(?:Current)?Code\(\)))");

// The index must be 0 to 3. A pattern added here is tried only if the loop bound in
// ComparesEdition() grows with it.
const QRegularExpression& Rule(int index)
{
    // Built once, on the first call. The patterns join onto kCode, which has been initialised by
    // the time a test runs.
    static const QRegularExpression rules[] = {
        // edition == 43, m_nCompany != 40, Edition() < 3
        QRegularExpression(kCode + QStringLiteral(R"(\s*(?:==|!=|<=|>=|<|>)\s*-?\d)")),
        // 43 == edition
        QRegularExpression(QStringLiteral(R"(\b\d+\s*(?:==|!=|<=|>=|<|>)\s*)") + kCode),
        // switch (edition)
        QRegularExpression(QStringLiteral(R"(\bswitch\s*\(.*)") + kCode + QStringLiteral(R"(\s*\))")),
        // In(edition, {43, 44}), list.contains(edition)
        QRegularExpression(QStringLiteral(R"(\b(?:In|contains|count|indexOf)\s*\(\s*)") + kCode +
                           QStringLiteral(R"(\s*[,)])")),
    };
    return rules[index];
}

// Needs no operator beside the name, so a plain copy such as "const int e = settings->m_nCompany;"
// is caught too. Otherwise the code could be copied to a variable with a neutral name and compared
// there unseen.
const QRegularExpression kReader(QStringLiteral(R"(\bm_nCompany\b)"));

// Code of a line without its // comment (a "//" inside a URL text follows no blank).
QString WithoutComment(const QString& line)
{
    static const QRegularExpression comment(QStringLiteral(R"((^|\s)//.*$)"));
    QString code = line;
    code.remove(comment);
    return code;
}

bool ComparesEdition(const QString& line)
{
    const QString code = WithoutComment(line);
    for (int i = 0; i < 4; ++i)
        if (Rule(i).match(code).hasMatch())
            return true;
    return false;
}

bool ReadsCode(const QString& line)
{
    return kReader.match(WithoutComment(line)).hasMatch();
}

// Compares whole strings, so the path must be spelled as in the lists: relative to the source
// root, with forward slashes.
bool Listed(const QString& path, const char* const* begin, const char* const* end)
{
    return std::any_of(begin, end, [&](const char* p) { return path == QLatin1String(p); });
}

} // namespace

class TestEditionBranches : public QObject
{
    Q_OBJECT

private slots:
    void patterns_data();
    void patterns();
    void tablesExist();
    void noBranchOutsideTables();
};

// Each row gives a source line and the answer expected from each of the two checks, which are
// independent. "m_nCompany != 40" is both a comparison and a read, "edition == 43" only a
// comparison, and a copy of m_nCompany only a read. The last rows must match neither check, which
// guards against patterns that are too broad.
void TestEditionBranches::patterns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("compares");
    QTest::addColumn<bool>("reads");
    QTest::newRow("equal") << "if (edition == 43)" << true << false;
    QTest::newRow("not equal, member") << "return m_nEdition != 16 || x;" << true << false;
    QTest::newRow("helper call") << "if (Edition() == 58)" << true << false;
    QTest::newRow("settings code") << "LKAppSetting::Instance()->m_nCompany != 40" << true << true;
    QTest::newRow("reversed") << "if (47 == edition)" << true << false;
    QTest::newRow("code of traits") << "if (EditionTraits::CurrentCode() == 33)" << true << false;
    QTest::newRow("switch") << "switch (LKAppSetting::Instance()->m_nCompany)" << true << true;
    QTest::newRow("list") << "if (In(edition, {43, 44}))" << true << false;
    QTest::newRow("contains") << "row.editions.contains(edition)" << true << false;
    QTest::newRow("copy of the code") << "const int e = settings->m_nCompany;" << false << true;
    QTest::newRow("named question") << "if (EditionTraits::Current().UsesHttpAlways())" << false << false;
    QTest::newRow("table lookup") << "ShellEdition::TitleBar(EditionTraits::CurrentCode())" << false << false;
    QTest::newRow("comment") << "x = 1; // edition 43 == HTTP" << false << false;
    QTest::newRow("url") << "QStringLiteral(\"http://%1:%2\").arg(ip, port)" << false << false;
    QTest::newRow("other number") << "if (pageMode == 14)" << false << false;
}

void TestEditionBranches::patterns()
{
    QFETCH(QString, line);
    QFETCH(bool, compares);
    QFETCH(bool, reads);
    QCOMPARE(ComparesEdition(line), compares);
    QCOMPARE(ReadsCode(line), reads);
}

void TestEditionBranches::tablesExist()
{
    // A renamed table must not turn the scan below into a scan of nothing.
    const QDir root(QStringLiteral(TELVO_SOURCE_DIR));
    // Both lists are matched by exact path, so a moved file would lose its exemption. The path is
    // the failure message, which names the entry to update.
    for (const char* path : kTables)
        QVERIFY2(QFile::exists(root.filePath(QLatin1String(path))), path);
    for (const char* path : kCodeReaders)
        QVERIFY2(QFile::exists(root.filePath(QLatin1String(path))), path);
}

void TestEditionBranches::noBranchOutsideTables()
{
    const QDir root(QStringLiteral(TELVO_SOURCE_DIR));
    QStringList found;
    int files = 0;
    for (const char* folder : kFolders)
    {
        QDirIterator it(root.filePath(QLatin1String(folder)),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            // The iterator returns paths that begin with the root. They are made relative here so
            // that Listed() can match them and the findings stay short.
            const QString path = root.relativeFilePath(it.next());
            QFile file(root.filePath(path));
            QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
            ++files;
            // The two permissions are separate. In app/ShellEdition.cpp "edition == 43" passes but
            // a mention of m_nCompany is a finding; in core/LKAppSetting.cpp it is the other way
            // round. Only core/EditionTraits.cpp is in both lists.
            const bool table = Listed(path, std::begin(kTables), std::end(kTables));
            const bool reader = Listed(path, std::begin(kCodeReaders), std::end(kCodeReaders));
            int number = 0;
            while (!file.atEnd())
            {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                // A line that breaks both rules is still recorded once.
                if ((!table && ComparesEdition(line)) || (!reader && ReadsCode(line)))
                    found << QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(line.trimmed());
            }
        }
    }
    // With a wrong root the iterators return nothing and the list of findings stays empty, which
    // would look like success. The file count tells the two cases apart, so it is checked first.
    QVERIFY2(files > 50, "the source folders were not found");
    // Qt cuts long failure messages; every finding gets a line of its own.
    for (const QString& line : qAsConst(found))
        qWarning("edition branch outside the tables: %s", qPrintable(line));
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("%1 edition branches outside the tables").arg(found.size())));
}

QTEST_GUILESS_MAIN(TestEditionBranches)
#include "tst_editionbranches.moc"
