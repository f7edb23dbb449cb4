/*
 * Builds the R5 report from its layout resource, binds five of the model's datasets to the
 * layout's pipelines, and installs four before-print handlers. The element references are looked
 * up once at construction. The handlers change those elements' visibility, picture or colour just
 * before their band is laid out. The lot-footer and summary handlers call the model for database
 * work and add the time spent to handlerTimes through a scoped timer.
 */
#include "reports/r5_report.h"

#include <QElapsedTimer>
#include <QFile>

#include "dataaccess/dataset.h"
#include "reportengine/report_error.h"
#include "session/korva7.h"

// Resources of a static library must be registered explicitly, outside any namespace.
static void initReportLayoutResources() { Q_INIT_RESOURCE(reports_layouts); }

namespace r5::reports {

using r5::engine::BandEvent;

namespace {

// Detail text turns red only when SITUACAO equals kNaoConforme exactly; otherwise it is black.
const QColor kVermelho(255, 0, 0);  // the situation "Não Conforme"
const QString kNaoConforme = QStringLiteral("Não Conforme");

// Adds the elapsed time of a block to a counter.
class TimeInto {
  public:
    // The timer starts at construction and the destructor adds the elapsed nanoseconds, so time is
    // counted even when the block exits by an exception.
    explicit TimeInto(qint64& total) : total_(total) { timer_.start(); }
    ~TimeInto() { total_ += timer_.nsecsElapsed(); }
    TimeInto(const TimeInto&) = delete;
    TimeInto& operator=(const TimeInto&) = delete;

  private:
    qint64& total_;
    QElapsedTimer timer_;
};

}  // namespace

QByteArray r5LayoutJson() {
    // The static initialiser runs once, on the first call, so the resources are registered before
    // the first open.
    static const bool registered = (initReportLayoutResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/r5/reports/layouts/R5.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw r5::engine::ReportError("Layout do relatório R5 não encontrado");
    return file.readAll();
}

// report_ is declared before the element references, so each element() lookup runs on the loaded
// layout. The logo lambda holds the connection by reference, so the connection must outlive the
// report unless setLogoSource replaces the lambda.
R5Report::R5Report(RastreabilidadeModel& model, r5::data::Connection& connection)
    : model_(model),
      report_(r5::engine::Report::fromJson(r5LayoutJson())),
      logoSource_([&connection] { return r5::session::GetLogotipoEmpresa(connection); }),
      ppImage1_(report_.element("ppImage1")),
      ppLabel18_(report_.element("ppLabel18")),
      ppSystemVariable2_(report_.element("ppSystemVariable2")),
      ppDBText5_(report_.element("ppDBText5")),
      ppSubReport1_(report_.element("ppSubReport1")),
      ppSubReport4_(report_.element("ppSubReport4")) {
    report_.bindDataset("ppBDEPipeline1", model_.cds_Relatorio());
    report_.bindDataset("ppBDEPipeline2", model_.cds_Legenda());
    report_.bindDataset("ppBDEPipeline3", model_.CDS_RESUMO());
    report_.bindDataset("ppBDEPipeline4", model_.cdsLegendaHabilitacao());
    report_.bindDataset("ppBDEPipeline5", model_.cds_Resumo_Idade());
    // The handlers capture this; the report cannot be copied or assigned, so the captured pointer
    // stays the report's own.
    report_.setBeforePrint(kPageHeader, [this](BandEvent& e) { ppHeaderBand1BeforePrint(e); });
    report_.setBeforePrint(kDetail, [this](BandEvent& e) { ppDetailBand1BeforePrint(e); });
    report_.setBeforePrint(kLotFooter, [this](BandEvent& e) { ppGroupFooterBand1BeforePrint(e); });
    report_.setBeforePrint(kSummary, [this](BandEvent& e) { ppSummaryBand1BeforePrint(e); });
}

r5::engine::Document R5Report::produce(const r5::engine::ProduceOptions& options) {
    situacaoColumn_ = -1;  // the main dataset may have been reopened since the last production
    return report_.produce(options);
}

// Resets the cached column index for the same reason as produce.
r5::engine::Production R5Report::start(const r5::engine::ProduceOptions& options) {
    situacaoColumn_ = -1;
    return report_.start(options);
}

void R5Report::ppHeaderBand1BeforePrint(BandEvent&) {
    // The logo is fetched at most once, and only when the image element is visible. Later pages
    // keep the picture already set on the element.
    if (ppImage1_.visible && !logoRequested_) loadLogoOnce();
    // The flag was read during the model's last run; the label and the system variable both follow
    // it.
    const bool emissao = model_.imprimiDataEmissao();
    ppLabel18_.visible = emissao;
    ppSystemVariable2_.visible = emissao;
}

// A logo that cannot be read leaves the area empty; it is not asked for again.
void R5Report::loadLogoOnce() {
    logoRequested_ = true;
    TimeInto timing(times_.logo);
    try {
        // An empty result leaves the element's picture as it was.
        if (std::optional<QImage> logo = logoSource_()) ppImage1_.picture = std::move(*logo);
    } catch (const std::exception&) {
        // The page prints without a logo.
    }
}

void R5Report::ppDetailBand1BeforePrint(BandEvent& event) {
    const r5::data::Dataset* ds = event.dataset;
    // With no current row, the colour stays as the previous row left it.
    if (!ds || ds->eof()) return;
    // fieldByName is called only on the first detail row of each production; later rows reuse the
    // cached index.
    if (situacaoColumn_ < 0) situacaoColumn_ = ds->fieldByName("SITUACAO").index();
    const bool naoConforme = ds->value(ds->recNo(), situacaoColumn_).toString() == kNaoConforme;
    ppDBText5_.colour = naoConforme ? kVermelho : QColor(Qt::black);
}

void R5Report::ppGroupFooterBand1BeforePrint(BandEvent&) {
    TimeInto timing(times_.lotLegends);
    // The measured time covers the legend writes and the dataset refreshes for the current lot.
    model_.loadLotLegends();
    // Decided after the refresh, so visibility reflects the legend just loaded for this lot.
    ppSubReport1_.visible = model_.showReasonsLegend();
}

void R5Report::ppSummaryBand1BeforePrint(BandEvent&) {
    TimeInto timing(times_.summaries);
    model_.openSummaries();
    // resumoIdade decides both whether openSummaries fetches the age summary and whether its
    // subreport is shown.
    ppSubReport4_.visible = model_.parameters().resumoIdade;
}

}  // namespace r5::reports
