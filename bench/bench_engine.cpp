// Figures, not a test: produces the lots layout over 40,000 detail rows and
// writes it to PDF. Usage: r5-bench-engine [rows] [out.pdf]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "dataaccess/dataset.h"
#include "reportengine/devices.h"
#include "reportengine/report.h"
#include "session/runtime_folder.h"

using namespace r5::engine;
using r5::data::FieldDef;
using r5::data::FieldType;
using r5::data::Value;

namespace {

// Peak resident memory in kB, read from the VmHWM line of /proc/self/status; std::stol skips the
// blanks after the colon and stops at " kB". Returns 0 when the file or the line is absent.
long peakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Builds eight columns, and each row gives its values in the same column order. LOTE is i/200, so
// every 200 rows form one lot: 40,000 rows make lots 0 to 199.
r5::data::RowSet rows(int count) {
    r5::data::RowSet rs;
    for (auto [name, type] : {std::pair{"LOTE", FieldType::Int32},
                              {"SEQ", FieldType::Int32},
                              {"NOME", FieldType::Text},
                              {"VALOR", FieldType::Float},
                              {"DATA", FieldType::Timestamp},
                              {"SITUACAO", FieldType::Text},
                              {"PESO", FieldType::Float},
                              {"CODIGO", FieldType::Text}})
        rs.fields.push_back(
            FieldDef{QString::fromLatin1(name), type, {}, r5::data::kDefaultFieldFlags, false});
    const auto day = r5::data::DateTime::fromDate(QDate(2024, 3, 5));
    // SITUACAO is "Não Conforme" only when i%3 is 0. For example, lot 0 (i from 0 to 199) has 67
    // such rows and 133 "Conforme".
    for (int i = 0; i < count; ++i)
        rs.rows.push_back(
            {Value(std::int32_t(i / 200)), Value(std::int32_t(i + 1)),
             Value(QStringLiteral("Fazenda %1").arg(i % 97)), Value(1000.0 + i), Value(day),
             Value(i % 3 ? QStringLiteral("Conforme") : QStringLiteral("Não Conforme")),
             Value(250.5), Value("SIF 1234")});
    return rs;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, because the platform is chosen when it is constructed; a
    // platform already named in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    r5::session::providePrivateRuntimeFolder();
    QApplication app(argc, argv);
    // std::atoi gives 0 for a non-numeric argument, so the report then has no detail rows.
    const int count = argc > 1 ? std::atoi(argv[1]) : 40000;
    const QString out =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("engine-benchmark.pdf");

    r5::data::Dataset main, legend;
    main.load(rows(count));
    r5::data::RowSet legendRows;
    legendRows.fields = {
        FieldDef{
            QStringLiteral("CODIGO"), FieldType::Text, {}, r5::data::kDefaultFieldFlags, false},
        FieldDef{
            QStringLiteral("QTDE"), FieldType::Int32, {}, r5::data::kDefaultFieldFlags, false}};
    // The legend's 133/67 split matches lot 0's counts worked out above.
    legendRows.rows = {{Value("C"), Value(std::int32_t(133))},
                       {Value("NC"), Value(std::int32_t(67))}};
    legend.load(legendRows);

    Report report = Report::fromFile(QStringLiteral(R5_ENGINE_FIXTURES "/lots.json"));
    report.bindDataset(QStringLiteral("main"), main);
    report.bindDataset(QStringLiteral("legend"), legend);
    // Runs for each detail row before it prints, colouring the "situation" element red for a
    // non-conforming row and black otherwise.
    report.setBeforePrint(QStringLiteral("detail"), [](BandEvent& e) {
        const bool red =
            e.dataset->fieldByName(QStringLiteral("SITUACAO")).asString() == u"Não Conforme";
        e.report.element(QStringLiteral("situation")).colour = red ? Qt::red : Qt::black;
    });

    QElapsedTimer timer;
    timer.start();
    std::clock_t cpu = std::clock();
    // Returns the processor milliseconds since the previous call and then resets the mark, so
    // produceCpu and pdfCpu each cover only their own phase.
    auto cpuMs = [&cpu] {
        const std::clock_t now = std::clock();
        const long ms = static_cast<long>((now - cpu) * 1000 / CLOCKS_PER_SEC);
        cpu = now;
        return ms;
    };
    ProduceOptions options;
    // Reports progress only on page counts that are multiples of 250.
    options.progress = [](int pages) {
        if (pages % 250 == 0) std::fprintf(stderr, "  %d pages\n", pages);
    };
    const Document doc = report.produce(options);
    // restart() returns the production time and restarts the timer, so pdfMs measures the writing
    // alone.
    const qint64 produceMs = timer.restart();
    const long produceCpu = cpuMs();
    writePdf(doc, out);
    const qint64 pdfMs = timer.elapsed();
    const long pdfCpu = cpuMs();
    size_t items = 0;
    for (const Page& p : doc.pages) items += p.items.size();
    std::printf(
        "rows %d, pages %d, primitives %zu\nproduction %lld ms (cpu %ld), PDF writing %lld ms (cpu "
        "%ld)\n"
        "PDF %s, %lld bytes; peak memory %ld kB\n",
        count, doc.pageCount(), items, produceMs, produceCpu, pdfMs, pdfCpu, qPrintable(out),
        static_cast<long long>(QFileInfo(out).size()), peakRssKb());
    return 0;
}
