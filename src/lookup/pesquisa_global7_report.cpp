/*
 * Runs the multi-select lookup, one instance reused across calls. The caller fills
 * parametrosPesquisa, and Open copies what it needs into sql_, multi_ and activeColumn_. It then
 * binds the result onto a fixed eleven-column grid and blocks in exec. Each search rebuilds the
 * statement from the caller's SELECT and adds the search clause. When an active column is known,
 * it also adds a line filtering by the Ativos and Inativos boxes. Marks live in the result's SEL
 * column and are read back through row_marks on accept. The parameters return to their defaults on
 * accept in Open, on reject in done, and on a failed preparation.
 */
#include "lookup/pesquisa_global7_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataaccess/db_error.h"
#include "lookup/statement_text.h"

namespace r5::lookup {

namespace {
const QString kNoActiveStateMessage =
    QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
constexpr auto kDetectedActiveColumn = "ATIVO";
}  // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(r5::data::Connection& connection,
                                                   QWidget* parent)
    : LookupDialogBase(connection, kMultiSelectLayout, parent) {
    setObjectName("F_PesquisaGlobal7Report");
    grid_->setObjectName("cxGrid1");
    buildActivePanel();
    buildSelectionPanel();
    // Eleven unbound columns until prepareWindow binds the result; the check column then shows SEL
    // as a check box.
    model_.setColumnBindings(QStringList(kGridColumns, QString()));
    model_.setCheckColumn(kCheckColumn);
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            &TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick);
    // The parameters start at their defaults before the first call.
    ReiniciaParametros();
}

void TF_PesquisaGlobal7Report::buildActivePanel() {
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName("pnlAtivo");
    auto* row = new QHBoxLayout(pnlAtivo);
    row->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox("Ativos", pnlAtivo);
    chkAtivos->setObjectName("chkAtivos");
    // Ativos checked alone is the starting filter; showEvent restores it at every showing.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox("Inativos", pnlAtivo);
    chkInativos->setObjectName("chkInativos");
    row->addWidget(chkAtivos);
    row->addWidget(chkInativos);
    row->addStretch();
    searchLayout_->addWidget(pnlAtivo, 1, 0, 1, 3);
    // clicked, not toggled: only the user's clicks search, not the reset at showing.
    connect(chkAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkAtivosClick);
    connect(chkInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkInativosClick);
}

void TF_PesquisaGlobal7Report::buildSelectionPanel() {
    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName("pnlMultiplasSelecao");
    pnlMultiplasSelecao->setFixedHeight(kSelectionPanelHeight);
    auto* row = new QHBoxLayout(pnlMultiplasSelecao);
    row->setContentsMargins(2, 0, 2, 0);
    auto button = [&](const char* name, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(pnlMultiplasSelecao);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    b_SelecionarTodos =
        button("b_SelecionarTodos", "Selecionar Todos", QStyle::SP_DialogApplyButton);
    b_DesmarcarTodos =
        button("b_DesmarcarTodos", "Desmarcar Todos", QStyle::SP_DialogDiscardButton);
    b_InverterSelecao = button("b_InverterSelecao", "Inverter Seleção", QStyle::SP_BrowserReload);
    row->addStretch();
    mainLayout_->addWidget(pnlMultiplasSelecao);
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_SelecionarTodosClick);
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_DesmarcarTodosClick);
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_InverterSelecaoClick);
}

std::optional<QStringList> TF_PesquisaGlobal7Report::Open() {
    try {
        // On failure the window is never shown.
        prepareWindow();
    } catch (const std::exception&) {
        // A statement the grid cannot show or the database rejects: nothing chosen.
        ReiniciaParametros();
        closeResult();
        return std::nullopt;
    }
    std::optional<QStringList> chosen;
    if (exec() == QDialog::Accepted) {
        // Values are read from the dataset, not the parameters, so the reset just below cannot
        // change them. A single-select accept yields at most one value.
        chosen = multi_ ? collectCheckedValues(ds_) : collectCurrentValue(ds_);
        ReiniciaParametros();
    }
    closeResult();
    return chosen;
}

void TF_PesquisaGlobal7Report::PreparaConsulta() {
    // Closed first, so the reopen starts from the bare base statement with no search clause.
    ds_.close();
    openStatement(multiSelectBaseStatement(sql_));
}

void TF_PesquisaGlobal7Report::prepareWindow() {
    // This is a reference: the detection below writes the detected name back into the parameters,
    // and activeColumn_ reads it from there.
    const TParametrosPesquisa& p = parametrosPesquisa;
    sql_ = p.Sql;
    multi_ = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(multi_);
    grid_->setColumnHidden(kCheckColumn, !multi_);

    // A plain substring test on the upper-cased statement. Any occurrence of ATIVO, even inside a
    // longer word, turns the active filter on with the column ATIVO.
    if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(kDetectedActiveColumn))
        parametrosPesquisa.nomeCampoAtivo = kDetectedActiveColumn;
    activeColumn_ = p.nomeCampoAtivo;
    pnlAtivo->setVisible(activePanelShown());
    // The hidden last grid column is bound to the active column. setActiveField makes the model
    // paint rows whose value is not "1" in the inactive colour.
    model_.bindColumn(kActiveColumn, activeColumn_);
    model_.setActiveField(activeColumn_);
    grid_->setColumnHidden(kActiveColumn, true);

    PreparaConsulta();
    setSearchAvailable(true);

    QStringList names;
    for (const auto& f : ds_.fieldDefs()) names.append(f.name);
    // DefaultField indexes the search list, which leaves out the flag and the active column.
    fillColumnList(bindGridColumns(names), p.DefaultField - 1, p.DefaultOperator);
    startInSearchBox();
}

// Binds grid columns to result columns by position, shows the bound data
// columns, and returns the search columns (neither the flag nor the active column).
QStringList TF_PesquisaGlobal7Report::bindGridColumns(const QStringList& names) {
    // With multiple selection, grid column 0 takes result column 0, where row_marks expects SEL.
    // In single mode the check column stays unbound and data starts at grid column 1.
    const int firstGridColumn = multi_ ? 0 : 1;
    // Example: single mode allows up to ten result columns, multi mode up to eleven.
    if (names.size() + firstGridColumn > kGridColumns)
        throw r5::data::DatabaseError("A consulta tem mais colunas do que a grade pode mostrar.");
    int activePos = -1, flagPos = -1;
    for (int i = 0; i < names.size(); ++i) {
        const QString upper = names[i].toUpper();
        if (upper == activeColumn_) activePos = i;
        if (multi_ && upper == kFlagField) flagPos = i;
        // Grid column 10 stays bound to the active column; a result column that would land there
        // is not bound.
        if (i + firstGridColumn < kActiveColumn) model_.bindColumn(i + firstGridColumn, names[i]);
    }
    QStringList list = names;
    if (activePos >= 0) list.removeAt(activePos);
    const int n = static_cast<int>(list.size());  // still counts the flag
    for (int c = 1; c < kActiveColumn; ++c) {
        // Example: in multi mode with SEL, CODE, NAME, ATIVO, n is 3. Grid columns 1 and 2 show
        // CODE and NAME, and column 3 is hidden along with 4 to 9.
        const bool bound = c < n + firstGridColumn;
        const bool isActive = model_.columnBindings()[c].toUpper() == activeColumn_;
        grid_->setColumnHidden(c, !bound || isActive);
    }
    fitColumns(n);
    if (flagPos >= 0 && flagPos != activePos)
        list.removeAt(flagPos - (activePos >= 0 && activePos < flagPos));
    return list;
}

void TF_PesquisaGlobal7Report::fitColumns(int columnCount) {
    QHeaderView* header = grid_->horizontalHeader();
    // With more than three columns (the flag counts in multi mode), each column is sized to its
    // content and the first data column is kept at least 50 pixels wide. With three or fewer, the
    // columns share the width.
    if (columnCount > kColumnsSharingWidth) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        grid_->resizeColumnsToContents();
        if (grid_->columnWidth(1) < kFirstDataColumnMinWidth)
            grid_->setColumnWidth(1, kFirstDataColumnMinWidth);
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // The check column keeps a fixed width in both cases, even while hidden.
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    grid_->setColumnWidth(kCheckColumn, kCheckColumnWidth);
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Each showing resets the boxes to Ativos only; setChecked emits no clicked signal, so no
    // extra search runs here.
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    startInSearchBox();
    search(false);  // the window always opens, whatever this search finds
}

void TF_PesquisaGlobal7Report::done(int result) {
    // A cancelled call resets the parameters here, because Open resets them only on accept.
    if (result != QDialog::Accepted) ReiniciaParametros();
    LookupDialogBase::done(result);
}

void TF_PesquisaGlobal7Report::B_LocalizaClick() { search(true); }

void TF_PesquisaGlobal7Report::searchFromActiveBoxes() {
    // The flag keeps a box click from moving the focus or auto-accepting a single row; it is
    // cleared again afterwards.
    vAtualizandoCheck = true;
    search(true);
    vAtualizandoCheck = false;
}

void TF_PesquisaGlobal7Report::search(bool mayAccept) {
    // While the active filter is shown, at least one box must be checked; otherwise the user is
    // told and nothing is reopened.
    if (activePanelShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        QMessageBox::information(this, windowTitle(), kNoActiveStateMessage);
        return;
    }
    const Predicate clause = currentSearchClause();
    // Rebuilt from the base every time, so earlier search clauses never accumulate.
    QStringList lines = multiSelectBaseStatement(sql_);
    setSearchClause(lines, clause.condition);
    if (activePanelShown())
        lines.append(
            activeStateLine(activeColumn_, chkAtivos->isChecked(), chkInativos->isChecked()));
    reportingFailures([&] { openStatement(lines, clause.value); });
    // The first search at showing and searches started from the boxes stop here; only a button
    // search focuses the first row and accepts a single hit.
    if (!mayAccept || vAtualizandoCheck || !ds_.isActive()) return;
    focusFirstRow();
    if (ds_.recordCount() == 1) B_OKClick();
}

void TF_PesquisaGlobal7Report::mark(MarkAction action) {
    // A closed or empty result has nothing to mark; marksChanged then repaints every row at once.
    if (!ds_.isActive() || ds_.isEmpty()) return;
    markRows(ds_, action);
    model_.marksChanged();
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick() {
    if (!ds_.isActive() || ds_.isEmpty()) return;
    // In multi mode the double-clicked row is checked before accepting, so it is among the
    // returned values even if the user never ticked it.
    if (multi_ && !ds_.eof()) {
        setChecked(ds_, ds_.recNo(), true);
        model_.marksChanged();
    }
    B_OKClick();
}

}  // namespace r5::lookup
