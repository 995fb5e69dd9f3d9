#include "apperror.h"
#include "datasource.h"
#include "serveraddress.h"

#include <QtTest>

// Which server addresses a terminal may use: none with a password in it, and none that
// reaches a server over a network without checking its certificate.
class ServerAddressTest : public QObject
{
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
    void dataSourceRefusesAtStart_data();
    void dataSourceRefusesAtStart();
};

void ServerAddressTest::decides_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("environment");
    // Empty: the address is taken. Else texts the refusal must hold.
    QTest::addColumn<QStringList>("refusal");

    const QStringList none;
    const QStringList tls{"sslmode=verify-full", "sslmode=verify-ca"};
    QTest::newRow("default socket") << "postgresql:///shop" << none << none;
    QTest::newRow("socket folder") << "postgresql:///shop?host=/run/postgresql" << none << none;
    QTest::newRow("socket folder, keywords") << "host=/tmp/pg dbname=shop" << none << none;
    QTest::newRow("localhost") << "postgresql://till1@localhost/shop" << none << none;
    QTest::newRow("loopback v4") << "postgresql://till1@127.0.0.2:5433/shop?sslmode=disable" << none << none;
    QTest::newRow("loopback v6") << "postgresql://till1@[::1]/shop" << none << none;
    QTest::newRow("a name dialled at loopback")
        << "postgresql://till1@shopserver/shop?hostaddr=127.0.0.1" << none << none;
    QTest::newRow("verify-full") << "postgresql://till1@shopserver/shop?sslmode=verify-full" << none << none;
    QTest::newRow("verify-ca") << "postgresql://till1@192.168.1.5/shop?sslmode=verify-ca" << none << none;
    QTest::newRow("verify-full from the environment")
        << "postgresql://till1@shopserver/shop" << QStringList{"PGSSLMODE=verify-full"} << none;

    QTest::newRow("default sslmode")
        << "postgresql://till1@shopserver/shop" << none
        << (tls + QStringList{"shopserver", "postgresql://till1@shopserver/shop?sslmode=verify-full"});
    QTest::newRow("require")
        << "postgresql://till1@shopserver:5432/shop?sslmode=require&connect_timeout=5" << none
        << (tls + QStringList{"sslmode=require",
                              "postgresql://till1@shopserver:5432/shop?connect_timeout=5&sslmode=verify-full"});
    QTest::newRow("prefer") << "postgresql://till1@10.0.0.5/shop?sslmode=prefer" << none << tls;
    QTest::newRow("disable") << "postgresql://till1@shopserver/shop?sslmode=disable" << none << tls;
    QTest::newRow("allow, keywords")
        << "host=shopserver dbname=shop sslmode=allow" << none
        << QStringList{"host=shopserver dbname=shop sslmode=verify-full"};
    QTest::newRow("weak mode from the environment")
        << "postgresql://till1@shopserver/shop" << QStringList{"PGSSLMODE=require"} << tls;
    QTest::newRow("host from the environment") << "postgresql:///shop" << QStringList{"PGHOST=shopserver"} << tls;
    QTest::newRow("address from the environment")
        << "postgresql://till1@localhost/shop" << QStringList{"PGHOSTADDR=10.1.1.1"} << tls;
    QTest::newRow("loopback name dialled elsewhere")
        << "postgresql://till1@localhost/shop?hostaddr=10.0.0.5" << none << tls;
    QTest::newRow("one of several hosts remote") << "postgresql://till1@localhost,shopserver/shop" << none << tls;
    QTest::newRow("a name that merely starts like localhost")
        << "postgresql://till1@localhost.example.com/shop" << none << tls;
    QTest::newRow("service file") << "service=shop" << none << tls;
    QTest::newRow("service from the environment") << "dbname=shop" << QStringList{"PGSERVICE=shop"} << tls;
    QTest::newRow("service with verify-full") << "service=shop sslmode=verify-full" << none << none;

    const QStringList pgpass{"~/.pgpass", "PGPASSFILE"};
    QTest::newRow("password, local") << "postgresql://till1:till-secret@localhost/shop" << none << pgpass;
    QTest::newRow("password, verified")
        << "postgresql://till1:till-secret@shopserver/shop?sslmode=verify-full" << none << pgpass;
    QTest::newRow("password parameter") << "postgresql:///shop?password=till-secret" << none << pgpass;
    QTest::newRow("password, keywords") << "host=/tmp dbname=shop password=till-secret" << none << pgpass;
    QTest::newRow("password, percent-encoded") << "postgresql://till1:till%2Dsecret@localhost/shop" << none << pgpass;
}

void ServerAddressTest::decides()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, refusal);
    QProcessEnvironment variables;
    for (const QString &assignment : environment)
        variables.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));

    const QString refused = ServerAddress::refusal(uri, variables);
    if (refusal.isEmpty()) {
        QCOMPARE(refused, QString());
        return;
    }
    QVERIFY2(!refused.isEmpty(), qPrintable(uri));
    for (const QString &part : refusal)
        QVERIFY2(refused.contains(part), qPrintable(refused));
    // The refusal is shown and written to the log: never the password itself.
    QVERIFY2(!refused.contains(QLatin1String("secret")), qPrintable(refused));
}

void ServerAddressTest::dataSourceRefusesAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("--database over the network")
        << QStringList{"--database", "postgresql://till1@shopserver/shop"} << "sslmode=verify-full";
    QTest::newRow("--database with a password")
        << QStringList{"--database", "postgresql://till1:till-secret@shopserver/shop?sslmode=verify-full"}
        << "~/.pgpass";
}

void ServerAddressTest::dataSourceRefusesAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);
    // The environment of the test run must not make a weak address acceptable.
    qunsetenv("PGSSLMODE");
    qunsetenv("PGHOST");
    qunsetenv("PGHOSTADDR");
    qunsetenv("PGSERVICE");
    try {
        DataSource::choose(arguments);
        QFAIL("the address was taken");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
        QVERIFY(!error.message().contains(QLatin1String("till-secret")));
    }
}

QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_serveraddress.moc"
