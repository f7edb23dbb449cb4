#pragma once
// TF_PesquisaGlobal7Report: modal multi-select lookup over a caller's SELECT.
// One instance lives for the library's lifetime; every call of Open reuses it.
#include <QStringList>
#include <optional>

#include "lookup/lookup_dialog_base.h"
#include "lookup/lookup_params.h"
#include "lookup/row_marks.h"

class QCheckBox;
class QToolButton;

namespace r5::lookup {

class TF_PesquisaGlobal7Report : public LookupDialogBase {
    Q_OBJECT

  public:
    // Grid columns: the check column, nine data columns, the hidden active column.
    static constexpr int kGridColumns = 11;
    static constexpr int kCheckColumn = 0;
    static constexpr int kActiveColumn = 10;

    explicit TF_PesquisaGlobal7Report(r5::data::Connection& connection, QWidget* parent = nullptr);

    // Filled by the caller before each call; back at the defaults after every call.
    TParametrosPesquisa parametrosPesquisa;

    // Shows the window modally. The chosen values when the user accepts (an empty
    // list when nothing was chosen); nothing when the user cancels or Open fails.
    std::optional<QStringList> Open();
    void ReiniciaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }
    // Wraps the caller's statement and opens the result.
    void PreparaConsulta();

    void B_LocalizaClick() override;
    void chkAtivosClick() { searchFromActiveBoxes(); }
    void chkInativosClick() { searchFromActiveBoxes(); }
    void b_SelecionarTodosClick() { mark(MarkAction::CheckAll); }
    void b_DesmarcarTodosClick() { mark(MarkAction::UncheckAll); }
    void b_InverterSelecaoClick() { mark(MarkAction::Invert); }
    void cxGrid1DBTableView1DblClick();

    bool vAtualizandoCheck = false;

  protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildActivePanel();
    void buildSelectionPanel();
    void prepareWindow();
    QStringList bindGridColumns(const QStringList& names);
    void fitColumns(int columnCount);
    void search(bool mayAccept);
    void searchFromActiveBoxes();
    void mark(MarkAction action);
    bool activePanelShown() const { return !activeColumn_.isEmpty(); }

    // What the running call works with; the parameters may be reset meanwhile.
    QString sql_;
    QString activeColumn_;
    bool multi_ = false;

    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
};

}  // namespace r5::lookup
