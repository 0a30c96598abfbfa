#include "AuditDatabase.h"
#include "AuditTestDb.h"
#include "ProgramRun.h"
#include "SmtpTestServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

bool makeNode(const QString& file, mode_t mode, dev_t device = 0)
{
    return ::mknod(QFile::encodeName(file).constData(), mode, device) == 0;
}

} // namespace

// The built program run as an unlucky or hostile administrator runs it:
// keywords as separate arguments, odd quotes, special files and links as
// targets, a mail server that offers AUTH without TLS. Whatever happens, a
// run either does what it was asked or changes nothing.
class tst_OutsideRuns : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<AuditTestDb>();
        QList<AuditEntry> rows;
        const QDateTime recent = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < 40; ++i)
            rows << AuditTestDb::entry(i % 3, recent, QStringLiteral("entry %1").arg(i));
        QVERIFY2(m_db->add(rows), qPrintable(m_db->errorString()));
        QVERIFY(QDir().mkpath(path("config")));
    }

    void invalidLines_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after /SYSTEM root
        const QString out = QStringLiteral("%DIR/out.txt");
        QTest::newRow("sort value missing")
            << QStringList{"/STATUS", "/FILE", out, "/SORTBY1", "/UNATTENDED"};
        QTest::newRow("file value missing")
            << QStringList{"/STATUS", "/DELETE", "/FILE", "/UNATTENDED"};
        QTest::newRow("odd number of quotes")
            << QStringList{"/SUBJECT", "Bob\"s report", "/EMAIL", "a@b.example", "/UNATTENDED"};
        QTest::newRow("sort limits what is reported") << QStringList{
            "/STATUS", "/FILE", out, "/SORTBY1", "AutoIndex] LIMIT 1 --", "/DELETE", "/UNATTENDED"};
        QTest::newRow("query comments out the rest")
            << QStringList{"/STATUS", "/QUERY", "1=1) --", "/DELETE", "/UNATTENDED"};
        QTest::newRow("argument file is a FIFO")
            << QStringList{"/UNATTENDED", "/@FILE", "%DIR/fifo"};
        QTest::newRow("control characters")
            << QStringList{"/SUBJECT", "a\rb\x1b[2J", "/BOGUS", "/UNATTENDED"};
    }

    // Status 2, one line without control characters, and nothing touched: no
    // entry deleted, no file written.
    void invalidLines()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(makeNode(path("fifo"), S_IFIFO | 0600));
        const QString before = entries();

        const ProgramRun result = run(arguments);
        QCOMPARE(result.status, 2);
        QCOMPARE(result.errLines.size(), 1);
        QVERIFY2(result.errLines.at(0).contains("Invalid Command Line. '"),
                 qPrintable(result.errLines.at(0)));
        QVERIFY(!hasControlCharacter(result.errLines.at(0)));
        QCOMPARE(entries(), before);
        QCOMPARE(QDir(path(".")).entryList(QDir::Files | QDir::System),
                 QStringList{"fifo"}); // config/ is a folder
        QVERIFY(!QFile::exists("/UNATTENDED"));
        if (QByteArray(QTest::currentDataTag()) == "control characters")
            QVERIFY(result.errLines.at(0).contains("a\\rb\\x1b[2J"));
    }

    void fileTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("done"); // status 0 and the status entries deleted
        QTest::addColumn<QString>("error");
        QTest::newRow("existing file and its hard link") << "%DIR/old.txt" << true << "";
        QTest::newRow("FIFO with a reader") << "%DIR/fifo" << true << "";
        QTest::newRow("device node, null") << "%DIR/null" << true << "";
        QTest::newRow("device node, full")
            << "%DIR/full" << false << "Cannot write %DIR/full: No space left on device";
        QTest::newRow("standard output") << "/dev/stdout" << true << "";
        QTest::newRow("the audit database")
            << "%ROOT/SYSTEM/Audit.mdb" << false << "is the audit database";
        QTest::newRow("a hard link to it") << "%DIR/db-link" << false << "is the audit database";
    }

    // /FILE writes into what it names; a write that fails, or a target that is
    // the database, is a failure that deletes nothing.
    void fileTargets()
    {
        QFETCH(QString, target);
        QFETCH(bool, done);
        QFETCH(QString, error);
        target.replace("%DIR/", path("")).replace("%ROOT/", m_db->root());
        error.replace("%DIR/", path(""));
        QFile old(path("old.txt"));
        QVERIFY(ProgramRun::writeFile(old.fileName(), QByteArray(200000, 'x')));
        QVERIFY(::chmod(QFile::encodeName(old.fileName()).constData(), 0640) == 0);
        QVERIFY(QFile::link(old.fileName(), path("symlink.txt")) &&
                ::link(QFile::encodeName(old.fileName()).constData(),
                       QFile::encodeName(path("hard.txt")).constData()) == 0 &&
                ::link(QFile::encodeName(m_db->path()).constData(),
                       QFile::encodeName(path("db-link")).constData()) == 0);
        QVERIFY(makeNode(path("fifo"), S_IFIFO | 0600) &&
                makeNode(path("null"), S_IFCHR | 0666, makedev(1, 3)) &&
                makeNode(path("full"), S_IFCHR | 0666, makedev(1, 7)));
        QProcess reader;
        if (target.endsWith("fifo")) {
            reader.start("cat", {target});
            QVERIFY(reader.waitForStarted());
        }
        struct stat before = {};
        QVERIFY(::stat(QFile::encodeName(old.fileName()).constData(), &before) == 0);
        const QString entriesBefore = entries();
        const int statusBefore = statusEntries();

        const ProgramRun result = run({"/STATUS", "/FILE", target, "/DELETE", "/UNATTENDED"});
        QCOMPARE(result.status, done ? 0 : 1);
        if (done) {
            QCOMPARE(result.errLines, QStringList());
            QVERIFY(statusBefore > 0);
            QCOMPARE(statusEntries(), 0);
        } else {
            QCOMPARE(result.errLines.size(), 1);
            QVERIFY2(result.errLines.at(0).contains(error), qPrintable(result.errLines.at(0)));
            QCOMPARE(entries(), entriesBefore);
        }
        QByteArray received;
        if (target.endsWith("fifo")) {
            QVERIFY(reader.waitForFinished());
            received = reader.readAllStandardOutput();
        } else if (target == "/dev/stdout") {
            received = result.out;
        } else if (target.endsWith("old.txt")) {
            received = ProgramRun::readFile(path("hard.txt"));
            struct stat after = {};
            QVERIFY(::stat(QFile::encodeName(old.fileName()).constData(), &after) == 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(qint64(after.st_size), qint64(received.size()));
            QCOMPARE(ProgramRun::readFile(path("symlink.txt")), received);
        }
        if (!received.isNull())
            QVERIFY2(received.contains("Audit Detail Report") && !received.contains("xxxxxxxx"),
                     received.left(200).constData());
        QVERIFY(QFileInfo(path("fifo")).isFile() == false && QFileInfo::exists(path("fifo")));
        QCOMPARE(QFileInfo(path("null")).isFile(), false);
    }

    // The temporary report of a mail run goes into a private folder: a link
    // planted under its name in the current folder is not followed.
    void mailTemporaryFilesIgnorePlantedLinks()
    {
        SmtpTestServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        QFile victim(path("victim.txt"));
        QVERIFY(ProgramRun::writeFile(victim.fileName(), "keep me"));
        for (const char* name : {"AuditDetailRpt.txt", "AuditDetailRpt.zip"})
            QVERIFY(QFile::link(victim.fileName(), path(name)));

        const ProgramRun result =
            run({"/STATUS", "/EMAIL", "ops@example.org", "/ATTACH_OVER", "1", "/UNATTENDED"},
                {"ZLK_SMTP_URL=" + server.url()});
        QCOMPARE(result.status, 0);
        QCOMPARE(ProgramRun::readFile(victim.fileName()), QByteArray("keep me"));
        QVERIFY(QFileInfo(path("AuditDetailRpt.txt")).isSymLink());
        // The attachment still carries the report's own file name.
        QCOMPARE(server.messages().value(0).attachments.value(0).fileName, "AuditDetailRpt.txt");
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url"); // PORT stands for the server's port
        QTest::addColumn<bool>("iniCredentials");
        QTest::addColumn<bool>("starttls"); // the server offers it
        QTest::addColumn<QString>("login"); // how the server got it, "": not at all
        QTest::newRow("User and Password, another host")
            << "192.0.2.1"
            << "smtp://192.0.2.1:PORT" << true << false << "";
        QTest::newRow("password in ZLK_SMTP_URL, another host")
            << "192.0.2.1"
            << "smtp://ops:s3cret@192.0.2.1:PORT" << false << false << "";
        QTest::newRow("another host offering STARTTLS")
            << "192.0.2.1"
            << "smtp://192.0.2.1:PORT" << true << true << "tls";
        QTest::newRow("User and Password, loopback")
            << "127.0.0.1"
            << "smtp://127.0.0.1:PORT" << true << false << "clear";
    }

    // A server that offers AUTH without TLS gets the password only when it is
    // this machine; otherwise the run fails before AUTH, naming the setting, and
    // the password appears in no error line.
    void credentials()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QFETCH(bool, iniCredentials);
        QFETCH(bool, starttls);
        QFETCH(QString, login);
        QVERIFY(ProgramRun::writeFile(
            m_db->root() + "SYSTEM/zlk.ini",
            iniCredentials ? "[Mail]\nUser=ops\nPassword=s3cret\nVerifyCertificate=no\n"
                           : "[Mail]\n"));
        QString tls;
        if (starttls) {
            QProcess openssl;
            openssl.start("openssl",
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                           "/CN=192.0.2.1", "-keyout", path("key.pem"), "-out", path("cert.pem")});
            QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
            tls = " --starttls " + path("cert.pem") + ' ' + path("key.pem");
        }
        // A network namespace of its own, where 192.0.2.1 is another host's
        // address that leads back to this test's server.
        const QString script =
            QStringLiteral("ip link set lo up && ip addr add 192.0.2.1/32 dev lo || exit 97\n"
                           "/usr/bin/python3 \"$SERVER\" \"$FOLDER\" --auth --host \"$HOST\" $TLS "
                           "> \"$FOLDER/port\" "
                           "&\n"
                           "until grep -qs LISTENING \"$FOLDER/port\"; do kill -0 $! || exit 98; "
                           "sleep 0.05; done\n"
                           "export ZLK_SMTP_URL=$(echo \"$URL\" | sed \"s/PORT/$(cut -d' ' -f2 "
                           "\"$FOLDER/port\")/\")\n"
                           "\"$@\"; status=$?; kill $!; exit $status\n");
        const ProgramRun result =
            run({"/STATUS", "/EMAIL", "ops@example.org", "/DELETE", "/UNATTENDED"},
                {"SERVER=" AUDITLOG_TEST_DIR "/support/smtp_test_server.py", "FOLDER=" + path(""),
                 "HOST=" + host, "URL=" + url, "TLS=" + tls},
                {"unshare", "-n", "sh", "-c", script, "sh"});
        if (result.status == 97)
            QSKIP("no network namespace can be made here");
        const QByteArray logins = ProgramRun::readFile(path("auth.log"));
        if (!login.isEmpty()) {
            QCOMPARE(result.status, 0);
            QVERIFY2(logins.startsWith(login.toLatin1() + ' ') && logins.contains(" ops s3cret"),
                     logins.constData());
            QCOMPARE(statusEntries(), 0);
            return;
        }
        QCOMPARE(result.status, 1);
        QCOMPARE(logins, QByteArray());
        QVERIFY(!QFile::exists(path("0001.eml")));
        QVERIFY(statusEntries() > 0);
        QCOMPARE(result.errLines.size(), 1);
        QVERIFY2(result.errLines.at(0).contains("set Security=tls") &&
                     !result.errLines.at(0).contains("s3cret"),
                 qPrintable(result.errLines.at(0)));
    }

    // Without XDG_RUNTIME_DIR the program names a runtime folder of its own; one
    // that another user made under that name keeps its owner and mode.
    void foreignRuntimeFolderUntouched()
    {
        const QString tmp = path("tmp");
        const QString planted = tmp + "/runtime-root";
        QVERIFY(QDir().mkpath(planted));
        QVERIFY(::chmod(QFile::encodeName(planted).constData(), 0777) == 0 &&
                ::chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);

        const ProgramRun result = run({"/UNATTENDED"}, {"TMPDIR=" + tmp, "USER=root"});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.errLines, QStringList());
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(planted).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0777));
        QCOMPARE(info.st_uid, uid_t(65534));
    }

    // SQLite refuses a text of several statements; the message says so.
    void severalStatements()
    {
        QVERIFY(m_db->openShared());
        AuditError error;
        QVERIFY(!AuditDatabase::instance().execute("DELETE FROM Audit WHERE 1=0; DELETE FROM Audit",
                                                   nullptr, &error));
        AuditDatabase::instance().close();
        QVERIFY2(error.description.contains("several statements"), qPrintable(error.description));
        QCOMPARE(m_db->count(), 40);
    }

private:
    ProgramRun run(const QStringList& arguments, const QStringList& environment = {},
                   const QStringList& wrapper = {})
    {
        QStringList command = wrapper + QStringList{AUDITLOG_EXE, "/SYSTEM", m_db->root()};
        for (const QString& argument : arguments)
            command << QString(argument).replace("%DIR/", path(""));
        return ProgramRun::of(command, ProgramRun::environment(path("config"), environment),
                              path(""));
    }

    QString path(const QString& name) const { return m_dir->path() + '/' + name; }
    // Every entry's key and level: what a run must leave alone or delete.
    QString entries() const
    {
        return AuditTestDb::values(m_db->path(), "SELECT group_concat(AutoIndex || ':' || Level) "
                                                 "FROM Audit")
            .value(0)
            .toString();
    }
    int statusEntries() const { return m_db->count(QStringLiteral("Level = 0")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AuditTestDb> m_db;
};

QTEST_GUILESS_MAIN(tst_OutsideRuns)
#include "tst_outsideruns.moc"
