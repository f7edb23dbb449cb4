#pragma once
// The report "R5 - Rastreabilidade Abate Analítico" on the banded engine: its layout
// (layouts/R5.json), the model's datasets bound to the layout's pipelines, and the
// four handlers that run before their bands print (logo and emission date, colour of
// the situation, lot legends, summaries). The window and the headless job share it.
#include <QImage>
#include <functional>
#include <optional>

#include "dataaccess/connection.h"
#include "reportengine/page_model.h"
#include "reportengine/report.h"
#include "reports/rastreabilidade_model.h"

namespace r5::reports {

// The layout file of the report, from the library's resources.
QByteArray r5LayoutJson();

class R5Report {
  public:
    // Where the company logo comes from; none when there is none or it cannot be read.
    using LogoSource = std::function<std::optional<QImage>()>;

    // The logo is read through `connection` (the session company's logo).
    R5Report(RastreabilidadeModel& model, r5::data::Connection& connection);
    R5Report(const R5Report&) = delete;
    R5Report& operator=(const R5Report&) = delete;

    // Produces the pages of the model's last run; the handlers run during production.
    r5::engine::Document produce(const r5::engine::ProduceOptions& options = {});
    // The same pages one at a time; this report must outlive the production.
    r5::engine::Production start(const r5::engine::ProduceOptions& options = {});

    r5::engine::Report& report() { return report_; }
    void setLogoSource(LogoSource source) { logoSource_ = std::move(source); }
    bool logoRequested() const { return logoRequested_; }

    // Time spent in the handlers' database work since the last reset, in nanoseconds.
    struct HandlerTimes {
        qint64 lotLegends = 0;
        qint64 summaries = 0;
        qint64 logo = 0;
    };
    const HandlerTimes& handlerTimes() const { return times_; }
    void resetHandlerTimes() { times_ = {}; }

    // Band and element names of the layout that the handlers use.
    static constexpr char kPageHeader[] = "ppHeaderBand1";
    static constexpr char kDetail[] = "ppDetailBand1";
    static constexpr char kLotFooter[] = "ppGroupFooterBand1";
    static constexpr char kSummary[] = "ppSummaryBand1";

  private:
    void ppHeaderBand1BeforePrint(r5::engine::BandEvent& event);
    void ppDetailBand1BeforePrint(r5::engine::BandEvent& event);
    void ppGroupFooterBand1BeforePrint(r5::engine::BandEvent& event);
    void ppSummaryBand1BeforePrint(r5::engine::BandEvent& event);
    void loadLogoOnce();

    RastreabilidadeModel& model_;
    r5::engine::Report report_;
    LogoSource logoSource_;
    bool logoRequested_ = false;  // the logo is asked for once per report, also after a failure
    int situacaoColumn_ = -1;
    HandlerTimes times_;

    r5::engine::ElementDef& ppImage1_;
    r5::engine::ElementDef& ppLabel18_;
    r5::engine::ElementDef& ppSystemVariable2_;
    r5::engine::ElementDef& ppDBText5_;
    r5::engine::ElementDef& ppSubReport1_;
    r5::engine::ElementDef& ppSubReport4_;
};

}  // namespace r5::reports
