// r5-host --pdf: the report written to a PDF through the real library, without a display.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>

#include "demodata/demo_generator.h"
#include "support/qt_printers.h"
#include "support/sheet_reader.h"
#include "support/test_database.h"

namespace {

// The one slaughter day that the demo data is generated for. Every command line below asks for the
// same day as "--date 2024-06-03", so the two must stay in step.
const QDate kDay{2024, 6, 3};

// Runs an external program such as pdfinfo, pdftotext or pdfimages and returns its standard output
// decoded as UTF-8. Standard error is dropped. If the program runs past 60 s, a failure is
// recorded and the test goes on with whatever output was read.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets a fresh TestDatabase holding one generated demo day, plus a settings file for
// r5-host. The derived fixtures only change how many animals the day has.
class HostPdf : public ::testing::Test {
  protected:
    // By default the day has 60 animals, all placed on a single line because oneLine is set. The
    // fixtures below pass 640 or 1500 instead.
    explicit HostPdf(int animals = 60) {
        auto admin = db.admin();
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = animals;
        demo.days = 1;
        demo.lastDay = kDay;
        demo.oneLine = true;
        r5::edb::generateDemoData(admin, db.logon.userName, demo);
        // Company 1 is the starting value. The locale test rewrites it per case with other text.
        writeSettings("1");
    }

    // Overwrites the settings file that r5-host reads through --settings. The company text goes in
    // verbatim, so a test can hand it locale-dependent forms such as "2,0".
    void writeSettings(const QString& company) {
        QFile f(settingsPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("SERVER NAME=embedded:%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
                    .arg(db.logon.databasePath, db.logon.userName, db.logon.password, company)
                    .toUtf8());
    }

    // Starts r5-host without a display, under the user's locale `localeName` when given;
    // `inChild` runs in the child before it starts.
    void start(QProcess& p, const QStringList& args, const QString& localeName = {},
               std::function<void()> inChild = {}) {
        auto env = QProcessEnvironment::systemEnvironment();
        // With these cleared, the child inherits no display or platform choice from the session
        // running the tests. Only a run that needs no display can then pass.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        // Passes the role password through the environment, the same value the library tests set
        // with ScopedEnv.
        env.insert("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
        // LC_ALL overrides every other locale variable, so the child sees exactly this locale.
        if (!localeName.isEmpty()) env.insert("LC_ALL", localeName);
        p.setProcessEnvironment(env);
        // The modifier runs in the child after fork and before exec. The limits and signal
        // settings it makes therefore reach r5-host only, never the test process.
        if (inChild) p.setChildProcessModifier(inChild);
        // The settings option always comes first, ahead of the caller's arguments.
        p.start(R5_BUILD_DIR "/bin/r5-host", QStringList{"--settings", settingsPath} + args);
    }

    // Runs r5-host as start() does; exit code, standard output and error.
    std::tuple<int, QString, QString> host(const QStringList& args, const QString& localeName = {},
                                           std::function<void()> inChild = {}) {
        QProcess p;
        start(p, args, localeName, std::move(inChild));
        // A run longer than 120 s records a failure, but the exit code and output read so far are
        // still returned.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Every name in the PDF's folder, hidden ones included.
    QStringList outFolder() const {
        // Sorting by name makes the listing comparable to a fixed QStringList. Including hidden
        // entries means a leftover dot-named temporary file would show up.
        return QDir(db.dir.filePath("out"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Creates the output folder and puts kOld at the PDF path, so a failed run can be checked for
    // leaving that file byte for byte.
    void putOldFile() {
        QDir().mkpath(db.dir.filePath("out"));
        QFile f(pdf);
        // A failing ASSERT here only returns from this helper. The test records the failure, but
        // its body keeps running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }

    // Returns an empty array when the file cannot be opened, so a missing file never compares
    // equal to kOld.
    QByteArray contentOf(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static constexpr char kOld[] = "the report of yesterday";

    r5::test::TestDatabase db;
    QString settingsPath = db.dir.filePath("settings.txt");
    // The name holds a space and a non-ASCII letter. The host must handle it and echo it unchanged
    // in its "written to" line.
    QString pdf = db.dir.filePath("out/R5 relatório.pdf");
};

TEST_F(HostPdf, WritesTheReportAndSaysWhere) {
    QDir().mkpath(db.dir.filePath("out"));
    const auto [code, out, err] =
        host({"--pdf", pdf, "--date", "2024-06-03", "--line", "101", "--no-age-summary"});
    ASSERT_EQ(code, 0) << err.toStdString();
    // The output must be exactly one line. For example, "3 pages written to /x/out/R5
    // relatório.pdf\n" captures "3" and the path; a second line or a missing newline fails the
    // match.
    const auto m = QRegularExpression("^(\\d+) pages? written to (.+)\\n$").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(2), pdf);
    const QString info = tool("pdfinfo", {pdf});
    // The page count pdfinfo reads from the file must equal the count the host reported.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+" + m.captured(1) + "\\n")))
        << info.toStdString();
    const QString text = tool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("Relatório de Rastreabilidade Abate - Analítico"));
    EXPECT_TRUE(text.contains("Data do Abate: 03/06/2024"));
    EXPECT_TRUE(text.contains("Resumo Geral"));
    EXPECT_FALSE(text.contains("Resumo por Faixa Idade"));
}

// Every case must exit with 1 and print an "R5_ExportPdf: " error naming the offending input. None
// of them may leave a PDF behind.
TEST_F(HostPdf, RefusesBadOptionsAndUnwritableFiles) {
    QDir().mkpath(db.dir.filePath("out"));
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--pdf", pdf, "--date", "03/06/2024", "--line", "101"}, "DATE=03/06/2024"},
        {{"--pdf", pdf, "--line", "101"}, "DATE"},
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "101", "--situation", "3"},
         "SITUATION=3"},
        {{"--pdf", db.dir.filePath("no/such/dir/x.pdf"), "--date", "2024-06-03", "--line", "101"},
         "x.pdf"},
        // Line 401 is company 4's, which the demo user has no right to.
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "401"}, "Linha de produção 401"},
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "101", "--lot", "999999"}, "Lote 999999"},
        {{"--pdf", pdf, "--date", "2024-06-03T10:00", "--line", "101"}, "DATE=2024-06-03T10:00"},
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "inf"}, "LINE=inf"},
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "99999999999999999999"}, "LINE=9999"},
        {{"--pdf", pdf, "--date", "2024-06-03", "--line", "101", "--lot", "1e19"}, "LOT=1e19"},
    };
    // Only a substring of each message is checked. For the long line number, just the prefix
    // "LINE=9999" must appear.
    for (const auto& c : cases) {
        const auto [code, out, err] = host(c.args);
        EXPECT_EQ(code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains("R5_ExportPdf: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        // The password from the settings file must never appear in an error.
        EXPECT_FALSE(err.contains(db.logon.password));
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

// --xlsx and --csv: the same options, the rows read back from the files.
TEST_F(HostPdf, WritesTheRowsToASpreadsheetAndSaysWhere) {
    QDir().mkpath(db.dir.filePath("out"));
    const QString xlsx = db.dir.filePath("out/R5 animais.xlsx");
    const QString csv = db.dir.filePath("out/R5 animais.csv");
    const QStringList day{"--date", "2024-06-03", "--line", "101"};
    int rows = -1;
    // Both formats are written from the same options. The first pass fixes the row count, and the
    // second must report the same count.
    for (const auto& [option, path] : {std::pair{"--xlsx", xlsx}, std::pair{"--csv", csv}}) {
        const auto [code, out, err] = host(QStringList{option, path} + day);
        ASSERT_EQ(code, 0) << err.toStdString();
        const auto m = QRegularExpression("^(\\d+) rows? written to (.+)\\n$").match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        EXPECT_EQ(m.captured(2), path);
        // The value -1 marks the first pass.
        if (rows < 0) rows = m.captured(1).toInt();
        EXPECT_EQ(m.captured(1).toInt(), rows);
    }
    EXPECT_GT(rows, 60);  // one row per animal and band
    const r5::test::XlsxSheet sheet = r5::test::readXlsxSheet(xlsx, 1);
    // The sheet holds one header row plus one row per reported row.
    EXPECT_EQ(static_cast<int>(sheet.rows.size()), rows + 1);
    EXPECT_EQ(sheet.text(0, 0), "Data do Abate");
    EXPECT_EQ(r5::test::xlsxSheetNames(xlsx), (QStringList{"Animais", "Resumo"}));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's first three bytes are dropped before splitting, so the header's first cell is
    // read without them.
    const auto table = r5::test::splitCsv(QString::fromUtf8(file.readAll().mid(3)));
    ASSERT_EQ(static_cast<int>(table.size()), rows + 1);
    EXPECT_EQ(table[0].value(7), "Número do Brinco");
    // Every data row's first column carries the day in dd/MM/yyyy form.
    for (int r = 1; r <= rows; ++r) EXPECT_EQ(table[r].value(0), "03/06/2024");
    // Only the two requested files remain; no temporary file is left in the folder.
    EXPECT_EQ(outFolder(), (QStringList{"R5 animais.csv", "R5 animais.xlsx"}));
}

TEST_F(HostPdf, SpreadsheetOptionsAreCheckedAndABadPlaceLeavesNoFile) {
    const QString missing = db.dir.filePath("no/such/dir/x.xlsx");
    const auto [code, out, err] =
        host({"--xlsx", missing, "--date", "2024-06-03", "--line", "101"});
    // A place that cannot be written is a run failure, exit code 1. The usage errors below exit
    // with 2 instead.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("R5_ExportRows: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(missing)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    // The refused forms are: two outputs at once, --pdf mixed with --csv, an empty path, and
    // --check combined with an export. Each is rejected as usage before anything runs.
    const QStringList refused[] = {
        {"--xlsx", "a.xlsx", "--csv", "a.csv", "--date", "2024-06-03", "--line", "101"},
        {"--pdf", "a.pdf", "--csv", "a.csv", "--date", "2024-06-03", "--line", "101"},
        {"--csv", "", "--date", "2024-06-03", "--line", "101"},
        {"--check", "--csv", "a.csv"},
    };
    for (const QStringList& args : refused) {
        const auto [code2, out2, err2] = host(args);
        EXPECT_EQ(code2, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(err2.contains("usage:")) << err2.toStdString();
    }
}

// A disk that fills up (the file-size limit) while a spreadsheet is written: a clear failure,
// the older file kept, no temporary left.
TEST_F(HostPdf, AFailedSpreadsheetWriteFailsTheRunAndKeepsTheOldFile) {
    QDir().mkpath(db.dir.filePath("out"));
    for (const char* option : {"--xlsx", "--csv"}) {
        // option + 2 skips the "--", so "--xlsx" gives "out/linhas.xlsx" and "--csv" gives
        // "out/linhas.csv".
        const QString path = db.dir.filePath(QString("out/linhas.") + (option + 2));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(kOld);
        old.close();
        const auto [code, out, err] =
            host({option, path, "--date", "2024-06-03", "--line", "101"}, {}, [] {
                // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large")
                // instead of killing the process. That failure is what the host must report.
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit {};
                getrlimit(RLIMIT_FSIZE, &limit);
                // Only the soft limit is lowered, to 2000 bytes; the hard limit stays as read.
                limit.rlim_cur = 2000;
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        EXPECT_EQ(code, 1) << option << " " << out.toStdString();
        EXPECT_TRUE(err.contains("R5_ExportRows: ") && err.contains(path) &&
                    err.contains("File too large"))
            << err.toStdString();
        // Reopens the old file to check that its content is unchanged.
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), kOld);
        old.close();
        // Only the old file may remain, with no half-written output or temporary file.
        EXPECT_EQ(outFolder(), QStringList{QFileInfo(path).fileName()});
        // Removing the file lets the next option's pass start from an empty folder, which its
        // single-entry check relies on.
        old.remove();
    }
}

// Enough rows on one line of company 1 (bands) for the summary's total to pass 1,000.
class HostPdfManyRows : public HostPdf {
  protected:
    // 640 animals put the summary's TOTAL above 1,000, so it needs a group separator.
    HostPdfManyRows() : HostPdf(640) {}
};

// The user's locale decides how "DEFAULT COMPANY" reads (company 2 has a logo, company 0
// none) and how "#,0" groups the summary's numbers; the report's own texts stay Portuguese.
TEST_F(HostPdfManyRows, CompanyTextAndGroupedNumbersFollowTheUsersLocale) {
    // In pt_BR the comma is the decimal mark, so "2,0" reads as company 2, which has a logo. There
    // "2.0" does not read as 2, and the report falls to a company without one. en_US is the mirror
    // image. The grouping pattern differs per locale as well.
    const struct {
        const char* locale;
        const char* company;
        bool logo;
        const char* grouped;
    } cases[] = {
        {"pt_BR.UTF-8", "2,0", true, "\\d\\.\\d{3}"},
        {"pt_BR.UTF-8", "2.0", false, "\\d\\.\\d{3}"},
        {"en_US.UTF-8", "2.0", true, "\\d,\\d{3}"},
        {"en_US.UTF-8", "2,0", false, "\\d,\\d{3}"},
    };
    QDir().mkpath(db.dir.filePath("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " DEFAULT COMPANY=" + c.company);
        writeSettings(c.company);
        // Deleting the PDF first keeps a case from passing on the previous case's file.
        QFile::remove(pdf);
        const auto [code, out, err] = host(
            {"--pdf", pdf, "--date", "2024-06-03", "--line", "101", "--no-age-summary"}, c.locale);
        ASSERT_EQ(code, 0) << err.toStdString();
        // pdfimages -list prints two header lines before one line per image. More than two lines
        // therefore means page 1 carries at least one image.
        const QStringList images =
            tool("pdfimages", {"-list", "-f", "1", "-l", "1", pdf}).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(images.size() > 2, c.logo) << images.join('\n').toStdString();
        const QString text = tool("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.contains("Relatório de Rastreabilidade Abate - Analítico"));
        EXPECT_TRUE(text.contains("Data do Abate: 03/06/2024"));
        // The total is matched on its own line, for example "TOTAL 1.280" in pt_BR and "TOTAL
        // 1,280" in en_US.
        const auto total =
            QRegularExpression(QString("\\n\\s*TOTAL\\s+(%1)\\s").arg(c.grouped)).match(text);
        // On failure, the end of the text is printed, which is where the summary sits.
        EXPECT_TRUE(total.hasMatch()) << text.right(1500).toStdString();
    }
}

// The file-size limit stands for a disk that fills up while the PDF is written.
TEST_F(HostPdf, AFailedWriteFailsTheRunAndKeepsTheOldFile) {
    putOldFile();
    const auto [code, out, err] =
        host({"--pdf", pdf, "--date", "2024-06-03", "--line", "101"}, {}, [] {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // The soft size limit of 20000 bytes makes the PDF write fail partway. See the
            // spreadsheet test for why SIGXFSZ is ignored.
            limit.rlim_cur = 20000;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(code, 1) << out.toStdString();
    EXPECT_TRUE(err.contains("R5_ExportPdf: ") && err.contains("File too large"))
        << err.toStdString();
    // A failed run must not print the success line.
    EXPECT_FALSE(out.contains("written"));
    EXPECT_EQ(contentOf(pdf), kOld);
    // The old file is the only entry left: it is unchanged and no temporary file remains.
    EXPECT_EQ(outFolder(), QStringList{QFileInfo(pdf).fileName()});
}

TEST_F(HostPdf, RefusesToWriteOverADeviceOrAFolder) {
    // A directory whose name ends in .pdf, placed where a file could be expected.
    QDir().mkpath(db.dir.filePath("out/folder.pdf"));
    // /dev/full is a device and folder.pdf is a directory. Both must be refused before anything is
    // written.
    for (const QString& target : {QStringLiteral("/dev/full"), db.dir.filePath("out/folder.pdf")}) {
        const auto [code, out, err] =
            host({"--pdf", target, "--date", "2024-06-03", "--line", "101"});
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
    }
    // The folder is untouched and nothing was created next to it.
    EXPECT_EQ(outFolder(), QStringList{"folder.pdf"});
}

class HostPdfLong : public HostPdf {
  protected:
    // 1500 animals make the write take long enough to be caught while it is still running.
    HostPdfLong() : HostPdf(1500) {}
};

// SIGTERM while the PDF is being written: the old file stays, the unfinished one is removed.
TEST_F(HostPdfLong, TerminatedMidWriteKeepsTheOldFile) {
    putOldFile();
    QProcess p;
    start(p, {"--pdf", pdf, "--date", "2024-06-03", "--line", "101"});
    ASSERT_TRUE(p.waitForStarted());
    bool seen = false;
    // Polls until a second entry, the unfinished file beside the old one, appears in the folder,
    // or until the process ends.
    while (!seen && p.state() == QProcess::Running) {
        seen = outFolder().size() > 1;
        // The 2 ms wait acts as a short sleep that also lets QProcess track the child's state.
        if (!seen) p.waitForFinished(2);
    }
    ASSERT_TRUE(seen) << "the run ended before its file was seen";
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    // CrashExit means the child ended by the signal rather than with an exit code. The next checks
    // show that the unfinished file is gone anyway.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(contentOf(pdf), kOld);
    // Nothing but the old file remains in the folder.
    EXPECT_EQ(outFolder(), QStringList{QFileInfo(pdf).fileName()});
}

}  // namespace
