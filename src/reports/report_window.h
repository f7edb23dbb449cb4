#pragma once
// TF_RRastreabilidadeAbateAnaliticoV6: the parameter window of the report
// "R5 - Rastreabilidade Abate Analítico". It holds the controls and their
// wiring only: the lists, the run and the report itself live in the model
// (RastreabilidadeModel) and in R5Report.
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "dataaccess/connection.h"
#include "forms/print_form.h"
#include "reports/rastreabilidade_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;

namespace r5::forms {
class TSpeedButton;
}
namespace r5::lookup {
class TF_PesquisaGlobal7Report;
}

namespace r5::reports {

class R5Report;

class TF_RRastreabilidadeAbateAnaliticoV6 : public r5::forms::TCF_Print_Form7 {
    Q_OBJECT
  public:
    // Every statement runs on `connection`; `destinationLookup` is the library's
    // multi-select lookup dialog (the window does not own it).
    TF_RRastreabilidadeAbateAnaliticoV6(r5::data::Connection& connection,
                                        r5::lookup::TF_PesquisaGlobal7Report* destinationLookup,
                                        QWidget* parent = nullptr);
    ~TF_RRastreabilidadeAbateAnaliticoV6() override;

    RastreabilidadeModel& model() { return *model_; }
    R5Report& ReportRelatorio() { return *report_; }

    // The lines of the destination box as the user sees them.
    QStringList destinationLines() const;

    // Handlers, named after their control and event.
    void FormShow();
    void cxDateEditDataAbateExit();
    void edtDestinosExit();
    // F3 (with any modifiers) clicks the lookup button; the key is passed on.
    void edtDestinosKeyDown(int key);
    void b_pesquisaDestinoClick();
    // The run bound to both B_Visualiza and B_Imprime; the sender tells them apart.
    void VisualizaOuImprime(QObject* sender);

    QLabel* lblLinha = nullptr;
    QComboBox* DBLookupComboBoxLinha = nullptr;
    QLabel* lblDataAbate = nullptr;
    QDateEdit* cxDateEditDataAbate = nullptr;
    QLabel* lblLote = nullptr;
    QComboBox* cmdLole = nullptr;
    QLabel* lblDestino = nullptr;
    QPlainTextEdit* edtDestinos = nullptr;
    r5::forms::TSpeedButton* b_pesquisaDestino = nullptr;
    QLabel* lblDestinos = nullptr;
    QGroupBox* rgSituacao = nullptr;
    QButtonGroup* rgSituacaoItems = nullptr;
    QCheckBox* cb_idade = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class ControlEvents;
    void buildControls();
    bool destinationKey(const QKeyEvent& key);
    void fillLineList();
    void fillLotList();
    void selectKey(QComboBox* list, r5::data::Dataset& dataset, double key);
    static void followList(r5::data::Dataset& dataset, int row);
    void takeParametersFromControls();

    r5::data::Connection& connection_;
    QPointer<r5::lookup::TF_PesquisaGlobal7Report> destinationLookup_;
    std::unique_ptr<RastreabilidadeModel> model_;
    std::unique_ptr<R5Report> report_;
    double empresaDosLotes_ = 0;  // company bound to the lot list when the window was shown
    std::vector<std::unique_ptr<ControlEvents>> controlEvents_;
};

}  // namespace r5::reports
