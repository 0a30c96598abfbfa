#include "ProgramRun.h"
#include "SmtpTestServer.h"
#include "ZlkApi.h"
#include "zlk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Sender = QStringLiteral("Velmora Audit Log");
const QString Recipient = QStringLiteral("ops@example.com");

} // namespace

class tst_ZlkMail : public QObject
{
    Q_OBJECT
    SmtpTestServer::Message sendOne(const QString& recipient, const QString& subject,
                                    const QString& body, const QString& attachment = QString())
    {
        QString error;
        if (!Zlk::sendEmail(Sender, recipient, subject, body, attachment, &error))
            qWarning("send failed: %s", qPrintable(error));
        return m_server->messages().size() == 1 ? m_server->messages().first()
                                                : SmtpTestServer::Message();
    }
    void setMail(const QString& key, const QString& value)
    {
        // Each setting is committed at once, as a save of its own.
        QVERIFY(Zlk::setNotificationString(QStringLiteral("Mail"), key, value));
        QVERIFY(Zlk::setNotificationString({}, {}, {}));
    }

    std::unique_ptr<SmtpTestServer> m_server;
    QString m_closedUrl;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<SmtpTestServer>(QStringList{"nobody@example.com"});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        SmtpTestServer stopped; // its port is free again once it is gone
        m_closedUrl = stopped.url();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        Zlk::setSystemFolder(m_dir->path());
        setMail(QStringLiteral("FromAddress"), QStringLiteral("auditlog@velmora.test"));
        m_server->clearMessages();
        qputenv("ZLK_SMTP_URL", m_server->url().toUtf8());
    }
    void cleanup() { qunsetenv("ZLK_SMTP_URL"); }

    void message_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type"); // of the body, or of the attachment when there is one
        QTest::addColumn<QString>("file"); // attachment, "" for none
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("expectedTo");   // the address, as a strict parser reads it
        QTest::addColumn<QString>("expectedText"); // the text/plain part
        auto row = [](const char* name, const QString& subject, const QString& body,
                      const QString& type, const QString& file = {}, const QByteArray& content = {},
                      const QString& expected = {}, const QString& recipient = Recipient,
                      const QString& to = Recipient, const QString& text = {}) {
            QTest::newRow(name) << subject << body << type << file << content
                                << (expected.isNull() ? subject : expected) << recipient << to
                                << (text.isNull() ? QString(body).replace("\r\n", "\n") : text);
        };
        row("text that mentions <tags>", "s", "a <b>\n", "text/plain");
        row("long line, = signs, trailing blanks", "s",
            QString("Details=").repeated(200) + "  \nnext line\t\n", "text/plain");
        row("UTF-8 and CRLF", "s", "Größe: 5 ✓\r\nZeile 2\r\n", "text/plain");
        row("dot lines", "s", ".\n..\n.x\n", "text/plain");
        row("UTF-8 subject", "Prüfbericht – Fehler ✓", "b", "text/plain");
        row("long UTF-8 subject", QString("Überwachung ").repeated(20).trimmed(), "b",
            "text/plain");
        // A line break must not start a header of its own.
        row("header injection", "Report\r\nBcc: thief@example.com", "b", "text/plain", {}, {},
            "Report  Bcc: thief@example.com");
        // Text and archive reports as attachments: tst_enginemail.
        row("attachment with a body", "s", "see attachment", "text/plain", "notes.log", "x");
        row("unknown type, UTF-8 name", "s", "", "application/octet-stream", "Prüf.dat",
            QByteArray("\x00\x01\x02", 3));
        row("empty attachment", "s", "", "text/plain", "empty.txt", QByteArray());
        row("non-ASCII domain", "Velmora Audit Log Summary", "b\n", "text/plain", {}, {}, {},
            "Ops <ops@exämple.com>", "ops@xn--exmple-cua.com");
        row("long ASCII subject", QString("Audit Log Summary for partner ").repeated(6).trimmed(),
            "b\n", "text/plain");
        const QString html = QStringLiteral(
            "<!DOCTYPE html><html lang=\"en\"><head><title>t</title><style>td{}</style></head>"
            "<body><table><tr><td>7</td><td dir=\"auto\">北京 &amp; שלום</td></tr>\n"
            "<tr><td>8</td><td>a<br>b &#x1F4E6;</td></tr></table></body></html>\n");
        row("HTML with its text beside it", "Прüfbericht 北京 " + QString("x").repeated(100),
            html, "multipart/alternative", {}, {}, {}, Recipient, Recipient,
            QStringLiteral("7  北京 & שלום\n8  a b 📦\n"));
    }

    void message()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedSubject);
        QFETCH(QString, recipient);
        QFETCH(QString, expectedTo);
        QFETCH(QString, expectedText);
        const QString path = file.isEmpty() ? QString() : m_dir->filePath(file);
        QVERIFY(path.isEmpty() || ProgramRun::writeFile(path, content));
        const auto m = sendOne(recipient, subject, body, path);
        QCOMPARE(m.envelopeFrom, "auditlog@velmora.test");
        QCOMPARE(m.envelopeTo, QStringList{expectedTo});
        QCOMPARE(m.from, "Velmora Audit Log <auditlog@velmora.test>");
        QCOMPARE(m.subject, expectedSubject);
        QVERIFY(!m.date.isEmpty() && m.messageId.endsWith("@velmora.test>"));
        QCOMPARE(m.body, QString(body).replace("\r\n", "\n"));
        QTEST(file.isEmpty() ? m.contentType : m.attachments.value(0).contentType, "type");
        QCOMPARE(m.contentType == "multipart/mixed", !file.isEmpty());
        QCOMPARE(m.attachments.size(), file.isEmpty() ? 0 : 1);
        if (file.isEmpty())
            QCOMPARE(m.bodyCharset, "utf-8");
        else
            QVERIFY(m.attachments[0].fileName == file && m.attachments[0].data == content);
        QCOMPARE(m.defects, QStringList());
        QVERIFY(!m.raw.contains("\nBcc:"));
        for (const QByteArray& line : m.raw.split('\n')) // 78 characters and a CR at most
            QVERIFY2(line.size() <= 79, line.constData());
        QVERIFY(!m.raw.contains("ä")); // no raw 8-bit header or body

        // The strictest reader in reach: it raises on any header defect.
        QProcess python;
        python.start("python3", {"-c", R"(import email, email.policy, sys
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.strict)
for part in m.walk():
    assert not part.defects, part.defects
    for name, value in part.items():
        assert not getattr(value, 'defects', None), (name, value.defects)
text = m.get_body(('plain',))
sys.stdout.write('\n'.join([m['To'].addresses[0].addr_spec, str(m['Subject']),
                             text.get_content().replace('\r\n', '\n') if text else '']))
)"});
        python.write(m.raw);
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(30000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()),
                 expectedTo + '\n' + expectedSubject + '\n' + expectedText);
    }

    void recipientsAndServerFromIniFile()
    {
        qunsetenv("ZLK_SMTP_URL");
        setMail("Server", "127.0.0.1");
        setMail("Port", QString::number(m_server->port()));
        setMail("FromAddress", "reports@velmora.test");
        const auto m = sendOne(" a@example.com; Ops <b@example.org>,", "s", "b");
        QCOMPARE(m.envelopeFrom, "reports@velmora.test");
        QCOMPARE(m.envelopeTo, (QStringList{"a@example.com", "b@example.org"}));
        QCOMPARE(m.to, "a@example.com, b@example.org");
    }

    void failures_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("server"); // "test", "closed" (nobody listens) or "" (none set)
        QTest::addColumn<QString>("reason");
        auto row = [](const char* name, const QString& recipient, const QString& attachment,
                      const QString& server, const QString& reason) {
            QTest::newRow(name) << recipient << attachment << server << reason;
        };
        row("no server listening", Recipient, "", "closed", "Connection refused");
        row("recipient rejected", "nobody@example.com", "", "test", "recipient rejected");
        row("blank recipient list", " ; ", "", "test", "no recipient");
        row("invalid recipient", "ops at example", "", "test", "not a valid");
        row("missing attachment", Recipient, "missing.zip", "test", "cannot read the attachment");
        row("no server configured", Recipient, "", "", "no mail server");
        // A password in the URL never shows in the reason.
        row("password in the URL, nobody listening", Recipient, "", "closed with password",
            "smtp://ops:***@127.0.0.1:");
        row("password in a URL of another scheme", Recipient, "", "http://ops:s3cret@mail.test",
            "ZLK_SMTP_URL=http://ops:***@mail.test is not");
    }

    void failures()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, attachment);
        QFETCH(QString, server);
        QFETCH(QString, reason);
        if (server == "closed")
            qputenv("ZLK_SMTP_URL", m_closedUrl.toUtf8());
        else if (server == "closed with password")
            qputenv("ZLK_SMTP_URL", QString(m_closedUrl).replace("//", "//ops:s3cret@").toUtf8());
        else if (server.isEmpty())
            qunsetenv("ZLK_SMTP_URL");
        else if (server != "test")
            qputenv("ZLK_SMTP_URL", server.toUtf8());

        QString error;
        QVERIFY(!Zlk::sendEmail(Sender, recipient, "s", "b",
                                attachment.isEmpty() ? QString() : m_dir->filePath(attachment),
                                &error));
        QVERIFY2(error.contains(reason) && !error.contains("s3cret"), qPrintable(error));
        QCOMPARE(QString::fromUtf8(zlk_last_error()), error);
        QCOMPARE(m_server->messages().size(), 0);

        // The next success clears the reason.
        qputenv("ZLK_SMTP_URL", m_server->url().toUtf8());
        QVERIFY(Zlk::sendEmail(Sender, Recipient, "s", "b", QString()));
        QCOMPARE(Zlk::lastError(), QString());
    }
};

QTEST_GUILESS_MAIN(tst_ZlkMail)
#include "tst_zlkmail.moc"
