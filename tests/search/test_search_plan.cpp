#include "pages/search/SearchPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestSearchPlan : public QObject
{
    Q_OBJECT

private slots:
    void choosePath_data();
    void choosePath();
    void searchKind_data();
    void searchKind();
    void request_data();
    void request();
};

void TestSearchPlan::choosePath_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("searchProto");
    QTest::addColumn<bool>("onvifView");
    QTest::addColumn<int>("path");

    QTest::newRow("0 web api") << 0 << 0 << 0 << false << int(SearchPlan::PATH_MULTI_JSON);
    QTest::newRow("0 private") << 0 << 1 << 0 << false << int(SearchPlan::PATH_PRIVATE);
    QTest::newRow("22 private protocol still json")
        << 22 << 1 << 1 << false << int(SearchPlan::PATH_MULTI_JSON);
    QTest::newRow("47 private protocol still json")
        << 47 << 1 << 0 << false << int(SearchPlan::PATH_MULTI_JSON);
    QTest::newRow("42 choice 1 ignores protocol 0") << 42 << 0 << 1 << false << int(SearchPlan::PATH_PRIVATE);
    QTest::newRow("42 choice 0") << 42 << 1 << 0 << false << int(SearchPlan::PATH_MULTI_JSON);
    QTest::newRow("onvif view wins over json") << 47 << 0 << 0 << true << int(SearchPlan::PATH_ONVIF);
    QTest::newRow("onvif view private") << 20 << 1 << 0 << true << int(SearchPlan::PATH_ONVIF);
}

void TestSearchPlan::choosePath()
{
    QFETCH(int, edition);
    QFETCH(int, protocol);
    QFETCH(int, searchProto);
    QFETCH(bool, onvifView);
    QFETCH(int, path);
    QCOMPARE(int(SearchPlan::ChoosePath(edition, protocol, searchProto, onvifView)), path);
}

void TestSearchPlan::searchKind_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("kind");
    const int table[][2] = {{1, 3},  {8, 2},   {9, 4},   {21, 4},  {11, 6}, {20, 7}, {42, 7}, {24, 1},
                            {28, 8}, {43, 11}, {44, 11}, {53, 15}, {0, 0},  {47, 0}, {59, 0}, {-1, 0}};
    for (const auto& row : table)
        QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
}

void TestSearchPlan::searchKind()
{
    QFETCH(int, edition);
    QFETCH(int, kind);
    QCOMPARE(int(SearchPlan::SearchKind(edition)), kind);
}

void TestSearchPlan::request_data()
{
    QTest::addColumn<int>("edition");
    // A value of 0 or more is the exact number of manufactures expected.
    QTest::addColumn<int>("codes"); // -1: no "must understand" and no "manufactures"
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("47") << 47 << -1;
    QTest::newRow("11") << 11 << 1;
    QTest::newRow("42") << 42 << 1;
    QTest::newRow("43") << 43 << 3;
    QTest::newRow("44") << 44 << 3;
    QTest::newRow("53") << 53 << 1;
    QTest::newRow("56") << 56 << 1;
}

void TestSearchPlan::request()
{
    QFETCH(int, edition);
    QFETCH(int, codes);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(SearchPlan::MultiSearchRequest(edition), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("delay"), QJsonValue(200));
    QCOMPARE(o.value("timeout"), QJsonValue(3000));
    if (codes < 0)
    {
        QCOMPARE(o.size(), 2);
    }
    else
    {
        QCOMPARE(o.size(), 4);
        QCOMPARE(o.value("must understand"), QJsonValue(true));
        const QJsonArray list = o.value("manufactures").toArray();
        QCOMPARE(list.size(), codes);
        for (const QJsonValue& code : list)
            QVERIFY(!code.toString().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestSearchPlan)
#include "test_search_plan.moc"
