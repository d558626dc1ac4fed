// The printer bridge against a stand-in `lp`/`lpstat`: a shell script that records its arguments,
// the job file and its input, then answers as told. No printer or CUPS needed.
#include "host/async.h"
#include "host/host_error.h"
#include "host/printing/printer_bridge.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tdx;

namespace {

// Checks how receipt text reaches the spooler by letting the bridge start shell scripts in place
// of the real programs. A printing test builds a FakeLp, hands its options() to a SpoolerPrinter,
// blocks until the coroutine ends, then reads what the script captured through runs(). Refusals
// surface as HostError, which failureOf turns into plain text to compare. The shared state is on
// disk: the script writes into one folder and the bridge puts its job files in another, so runs()
// gives a full picture only once the awaited job has finished.
QString writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// One captured run, put together from four files that share a pid. `job` is the script's own copy,
// because the bridge has removed its file by the time a test looks.
struct LpRun {
    QStringList args;
    QByteArray job;
    QString mode;
    QByteArray stdinBytes;
};

// A stand-in spooler in its own folder. Each run leaves <what>.<pid> files in `capture`.
struct FakeLp {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in declaration order.
    test::TempDir dir;
    QString capture = dir.file("capture");
    QString jobs = dir.file("tmp");  // the bridge's temporary directory
    // Sits in a `bin` folder of its own so that a test can point PATH there and have the bare name
    // `lp` resolve to this script.
    QString lp = dir.file("bin/lp");

    FakeLp()
    {
        QDir().mkpath(capture);
        QDir().mkpath(jobs);
        QDir().mkpath(dir.file("bin"));
        answer(0, "");
    }

    // exit status and what goes to standard error; `before` runs first (a sleep)
    void answer(int status, const QByteArray &stderrText, const QByteArray &before = "")
    {
        // The text travels through a file that the script copies out, so newlines, quotes and
        // invalid UTF-8 such as 0xff need no shell escaping.
        QFile err(dir.file("stderr.txt"));
        err.open(QIODevice::WriteOnly | QIODevice::Truncate);
        err.write(stderrText);
        err.close();
        const QByteArray cap = capture.toUtf8();
        // `$$` stays outside the single quotes so the shell expands it to its pid, which keeps
        // simultaneous runs apart. After the loop `last` holds the final argument, the job file;
        // it has to be copied and its mode read while the script runs, before the bridge deletes
        // it.
        writeScript(lp, before + "\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + cap + "/args.'$$; last=\"$a\"; done\n"
                        "cp \"$last\" '" + cap + "/job.'$$\n"
                        "stat -c %a \"$last\" > '" + cap + "/mode.'$$\n"
                        "cat > '" + cap + "/stdin.'$$\n"
                        "cat '" + dir.file("stderr.txt").toUtf8() + "' >&2\n"
                        "exit " + QByteArray::number(status) + "\n");
    }

    PrinterBridgeOptions options() const
    {
        PrinterBridgeOptions o;
        // The first entry does not exist, so every test using these options also makes the search
        // move on to the second.
        o.lpSearchList = {dir.file("missing/lp"), lp};
        o.tempDir = jobs;
        return o;
    }

    QList<LpRun> runs() const
    {
        QList<LpRun> out;
        // Sorted by file name, thus by pid as text and not by start time. A run with no arguments
        // would leave no args file and would not be listed.
        for (const QString &name : QDir(capture).entryList({"args.*"}, QDir::Files, QDir::Name)) {
            // Drops the five characters of `args.`, so `args.4211` gives `4211`, the key to the
            // other three files.
            const QString pid = name.mid(5);
            LpRun r;
            r.args = QString::fromUtf8(test::readAll(capture + "/args." + pid)).split('\n', Qt::SkipEmptyParts);
            r.job = test::readAll(capture + "/job." + pid);
            r.mode = QString::fromUtf8(test::readAll(capture + "/mode." + pid)).trimmed();
            r.stdinBytes = test::readAll(capture + "/stdin." + pid);
            out << r;
        }
        return out;
    }
};

QString failureOf(SpoolerPrinter &printer, const QByteArray &content, const QString &name = {})
{
    // Only HostError becomes text; any other exception leaves this function and fails the test.
    try {
        blockOn(printer.printText(content, name));
    } catch (const HostError &e) {
        return e.text();
    }
    return QStringLiteral("<no failure>");
}

// Points PATH somewhere else for one test, so the bare `lp` fallback can be seen.
struct ScopedPath {
    // Initialised before the constructor body runs, so it holds the old PATH. The variable belongs
    // to the whole process, hence the restore in the destructor, which also runs when a test
    // leaves early.
    QByteArray saved = qgetenv("PATH");
    explicit ScopedPath(const QString &path) { qputenv("PATH", path.toLocal8Bit()); }
    ~ScopedPath() { qputenv("PATH", saved); }
};

const QString kRefused = QStringLiteral("La impresora rechazó el trabajo (¿está encendida y en línea?).");

} // namespace

TEST(PrinterBridge, FramesTheTextAndSubmitsItRawToTheChosenPrinter)
{
    const QByteArray frameStart("\x1b\x40", 2);
    // The explicit length 3 keeps the final zero byte, at which a plain C string would end.
    const QByteArray frameEnd = QByteArray(6, '\n') + QByteArray("\x1d\x56\x00", 3);
    // A null and an empty printer name must both lead to no `-d` at all. Empty content is still
    // submitted, as a job of framing bytes only.
    struct Case {
        QByteArray content;
        QString printer;
        QStringList printerArgs;
    };
    const std::vector<Case> cases = {
        {"abc", QString(), {}},
        {"abc", QStringLiteral(""), {}},
        {"abc", "Caja_1", {"-d", "Caja_1"}},
        {"", "EPSON_TM-T20@bodega", {"-d", "EPSON_TM-T20@bodega"}},
        // bytes pass unchanged, whatever they are
        {QByteArray("A\xc3\xb1o\n\t\x00\xff", 8), QString(), {}},
    };
    // The pid is that of this test program, since the bridge runs inside it; the `\w+` part is
    // left open because it differs from job to job.
    const QRegularExpression jobName(QStringLiteral("^tdx-receipt-%1-\\w+\\.bin$").arg(QCoreApplication::applicationPid()));
    for (const Case &c : cases) {
        const std::string label = c.content.toHex(' ').toStdString() + " to " + c.printer.toStdString();
        FakeLp fake;
        SpoolerPrinter printer(fake.options());
        blockOn(printer.printText(c.content, c.printer));

        const QList<LpRun> runs = fake.runs();
        ASSERT_EQ(runs.size(), 1) << label;
        const LpRun &run = runs[0];
        // Three arguments are always there: `-o`, `raw` and the job path. With `Caja_1` the total
        // is 2 + 3 = 5. ASSERT stops here so that the slices below stay in range.
        ASSERT_EQ(run.args.size(), c.printerArgs.size() + 3);
        EXPECT_EQ(run.args.mid(0, c.printerArgs.size()), c.printerArgs);
        EXPECT_EQ(run.args.mid(c.printerArgs.size(), 2), QStringList({"-o", "raw"}));
        // The file is gone by now; QFileInfo merely takes the path apart.
        const QFileInfo jobFile(run.args.last());
        EXPECT_EQ(jobFile.absolutePath(), QDir(fake.jobs).absolutePath());
        EXPECT_TRUE(jobName.match(jobFile.fileName()).hasMatch()) << jobFile.fileName().toStdString();

        EXPECT_EQ(run.job, frameStart + c.content + frameEnd);
        // Framing adds 2 bytes in front and 6 + 3 behind, 11 in all, so `abc` becomes 14 bytes.
        EXPECT_EQ(run.job.size(), c.content.size() + 11);
        EXPECT_EQ(run.mode, "600");            // nobody else reads the ticket
        EXPECT_TRUE(run.stdinBytes.isEmpty()); // lp gets no input of ours
        EXPECT_TRUE(QDir(fake.jobs).entryList(QDir::Files).isEmpty()) << "job file left behind";
    }
    // Spelled out as literal bytes, independent of the constants used in the loop.
    EXPECT_EQ(printJobBytes("abc").toHex(' '), QByteArray("1b 40 61 62 63 0a 0a 0a 0a 0a 0a 1d 56 00"));
}

TEST(PrinterBridge, SpoolerRefusalsBecomeErrorTexts)
{
    struct Case {
        int status;
        QByteArray stderrText;
        QString expected;
    };
    const std::vector<Case> cases = {
        {1, "", kRefused},
        {1, " \n\t ", kRefused},
        {1, "  lp: The printer or class does not exist.\n", "lp: The printer or class does not exist."},
        {2, "lp: \xff error\n", QStringLiteral("lp: \uFFFD error")},
        // a message on success is not a failure
        {0, "lp: request id is Caja-7 (1 file(s))\n", "<no failure>"},
    };
    // The exit status alone decides whether a job failed. The error text is then trimmed, with
    // undecodable bytes replaced by U+FFFD, and when nothing is left the general refusal text
    // takes its place.
    for (const Case &c : cases) {
        FakeLp fake;
        fake.answer(c.status, c.stderrText);
        SpoolerPrinter printer(fake.options());
        EXPECT_EQ(failureOf(printer, "x", "Caja"), c.expected) << c.stderrText.toStdString();
    }
}

TEST(PrinterBridge, RefusesBadPrinterNamesBeforeAnyWork)
{
    FakeLp fake;
    SpoolerPrinter printer(fake.options());
    // A name must stay one printer name: not an option, no blanks or control characters.
    const QString names[] = {"-h", "Caja 1", "Caja\n-h evil", QString(300, QLatin1Char('a'))};
    for (const QString &name : names) EXPECT_TRUE(failureOf(printer, "x", name).contains("`printer`")) << name.toStdString();
    // One spooler serves all the names, so an empty capture folder shows that none of them got as
    // far as starting `lp`.
    EXPECT_TRUE(fake.runs().isEmpty());
    EXPECT_FALSE(isValidPrinterName("-d"));
    // Empty is valid because it stands for no chosen printer, which the first test shows as a job
    // without `-d`.
    EXPECT_TRUE(isValidPrinterName(""));
    EXPECT_TRUE(isValidPrinterName("Térmica/ancho@192.168.1.20"));
}

TEST(PrinterBridge, FailuresBeforeTheSpoolerAnswers)
{
    {
        FakeLp fake;
        PrinterBridgeOptions o = fake.options();
        // The job file cannot be created in a missing folder, so the error comes before the
        // spooler is started.
        o.tempDir = fake.dir.file("no/such/dir");
        SpoolerPrinter printer(o);
        EXPECT_TRUE(failureOf(printer, "x").startsWith("archivo temporal: "));
        EXPECT_TRUE(fake.runs().isEmpty());
    }
    {
        // found at a fixed location but cannot be started
        FakeLp fake;
        // Without the execute bit the file still exists, so the search settles on it and the
        // failure comes from starting it.
        QFile::setPermissions(fake.lp, QFile::ReadOwner | QFile::WriteOwner);
        SpoolerPrinter printer(fake.options());
        const QString text = failureOf(printer, "x");
        EXPECT_TRUE(text.startsWith(QStringLiteral("no se pudo ejecutar la impresión: "))) << text.toStdString();
        // The prefix is 34 characters long, so a longer text means that a reason follows it.
        EXPECT_GT(text.size(), 34);
    }
    {
        // a spooler that never answers is given up on
        FakeLp fake;
        // `exec` turns the shell itself into the sleep, so ending the process leaves no child
        // behind, and nothing after this line of the script runs.
        fake.answer(0, "", "exec sleep 20");
        PrinterBridgeOptions o = fake.options();
        o.printTimeoutMs = 300;
        SpoolerPrinter printer(o);
        EXPECT_TRUE(failureOf(printer, "x").startsWith(QStringLiteral("no se pudo ejecutar la impresión: ")));
        // The job file must be removed on the timeout path too.
        EXPECT_TRUE(QDir(fake.jobs).entryList(QDir::Files).isEmpty());
    }
}

TEST(PrinterBridge, WithoutLpAtTheFixedLocationsTheSearchPathIsTried)
{
    FakeLp fake;
    PrinterBridgeOptions o = fake.options();
    o.lpSearchList = {fake.dir.file("a/lp"), fake.dir.file("b/lp")};
    SpoolerPrinter printer(o);
    // With no listed path present the bare name is returned, leaving the lookup to PATH when the
    // program starts.
    EXPECT_EQ(lpBinary(o), "lp");
    EXPECT_FALSE(blockOn(printer.printerAvailable()));
    {
        ScopedPath path(fake.dir.file("bin"));
        EXPECT_EQ(failureOf(printer, "abc"), "<no failure>");
        // Counting is enough here: the args file is created by the shell's own redirection, which
        // needs no program from PATH.
        EXPECT_EQ(fake.runs().size(), 1);
    }
    {
        // no CUPS installed at all
        test::TempDir empty;
        ScopedPath path(empty.path());
        EXPECT_TRUE(failureOf(printer, "abc").startsWith(QStringLiteral("no se pudo ejecutar la impresión: ")));
        // With the same empty PATH, printing reports an error while listing answers with an empty
        // list.
        EXPECT_EQ(blockOn(printer.listPrinters()), QStringList());
    }

    SpoolerPrinter found(fake.options());
    EXPECT_TRUE(blockOn(found.printerAvailable()));
    EXPECT_EQ(lpBinary(fake.options()), fake.lp);
}

TEST(PrinterBridge, ConcurrentJobsKeepTheirOwnBytes)
{
    FakeLp fake;
    fake.answer(0, "", "sleep 0.3");  // both jobs are written before either is read
    // Declared outside the block so the tasks outlive the printer object that created them.
    QCoro::Task<> first, second;
    {
        // Both jobs are in flight when the printer object goes: they still finish.
        SpoolerPrinter printer(fake.options());
        first = printer.printText("ticket uno", {});
        second = printer.printText("ticket dos", {});
    }
    blockOn(std::move(first));
    blockOn(std::move(second));

    QStringList printed;
    // Skips the 2 leading frame bytes and takes the 10 characters of the ticket text. Sorting
    // follows because runs() orders by pid; a shared job file would show one text twice.
    for (const LpRun &r : fake.runs()) printed << QString::fromLatin1(r.job.mid(2, 10));
    printed.sort();
    EXPECT_EQ(printed, QStringList({"ticket dos", "ticket uno"}));
}

TEST(PrinterBridge, ListingPrintersNeverFails)
{
    test::TempDir dir;
    const QString lpstat = dir.file("lpstat");
    PrinterBridgeOptions o;
    o.lpstatProgram = lpstat;
    SpoolerPrinter printer(o);

    // Exits with 9 unless the sole argument is `-e`, so a changed call yields no names. Carriage
    // returns, blank lines and trailing spaces must all be stripped.
    writeScript(lpstat, "[ \"$*\" = \"-e\" ] || exit 9\nprintf 'Caja_1\\r\\n\\nBodega  \\n'\n");
    EXPECT_EQ(blockOn(printer.listPrinters()), QStringList({"Caja_1", "Bodega"}));

    // A name printed before a non-zero exit is discarded with the rest.
    writeScript(lpstat, "echo Caja_1\necho 'lpstat: Bad file descriptor' >&2\nexit 1\n");
    EXPECT_EQ(blockOn(printer.listPrinters()), QStringList());

    QFile::remove(lpstat);
    EXPECT_EQ(blockOn(printer.listPrinters()), QStringList());

    EXPECT_EQ(parsePrinterList(""), QStringList());
    EXPECT_EQ(parsePrinterList("\xff-Caja\n"), QStringList({QStringLiteral("\uFFFD-Caja")}));
    // Only names printText accepts are offered, each once.
    writeScript(lpstat, "printf 'Caja_1\\nlpstat: No destinations added.\\n-h\\nCaja_1\\nBodega\\tNorte\\n%s\\n' "
                        "$(printf 'x%.0s' $(seq 300))\n");
    // Of the rows printed, one has blanks, one starts with a dash, one repeats, one holds a tab
    // and one is 300 characters long, which leaves a single name.
    EXPECT_EQ(blockOn(printer.listPrinters()), QStringList({"Caja_1"}));
    EXPECT_EQ(parsePrinterList("T\xc3\xa9rmica/ancho@192.168.1.20\n-d\n"), QStringList({QStringLiteral("Térmica/ancho@192.168.1.20")}));
}
