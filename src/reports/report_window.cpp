/*
 * Builds and drives the parameter window of the R5 analytic traceability report. buildControls
 * lays out the line, date, lot, destination and situation controls at fixed pixel places and wires
 * their events, and FormShow fills the line and lot lists from the model on each show the program
 * itself asks for. The combo boxes hold each record's key as item data, and followList keeps the
 * model's list datasets positioned on the row each list shows. Leaving the date reloads the lots
 * for the company captured at show time, and the destination box works with the lookup dialog
 * through the ControlEvents filter. A run copies the controls into the model's parameters, runs
 * the model and hands an R5PreviewSource to a preview window or to the printer.
 */
#include "reports/report_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "forms/error_report.h"
#include "forms/preview_source.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"
#include "lookup/pesquisa_global7_report.h"
#include "reports/r5_preview_source.h"
#include "reports/r5_report.h"
#include "reports/report_sql.h"
#include "session/format_settings.h"

namespace r5::reports {

using r5::data::DateTime;
using r5::forms::TSpeedButton;

namespace {

// Places in pixels of the window's client area (the tool strip included).
struct Place {
    int x, y, w, h;
};
// The y values of the Place constants count this strip; place() subtracts it so each widget lands
// in the client area below the strip.
constexpr int kToolStripHeight = 37;
constexpr QSize kClientSize(575, 380);
constexpr int kLabelRight = 128;  // labels end here, against their controls
// kLinha's height also serves as the height of every label, whatever the height of the control
// beside it.
constexpr Place kLinha{132, 88, 327, 21};
constexpr Place kDataAbate{132, 115, 129, 21};
constexpr Place kLote{132, 142, 327, 21};
// The box is 58 pixels high; the lookup button at x 215 and the label at x 241 sit to its right,
// starting at the same top.
constexpr Place kDestinos{132, 168, 81, 58};
constexpr Place kPesquisaDestino{215, 168, 23, 22};
constexpr Place kLblDestinos{241, 173, 120, 13};
constexpr Place kSituacao{132, 229, 204, 81};
constexpr Place kIdade{139, 323, 175, 17};
constexpr int kF3 = Qt::Key_F3;

// A text's position is its radio button's id, and takeParametersFromControls casts that id
// straight to Situacao, so index 2 is the id that FormShow checks as Situacao::Todas.
const QStringList kSituacoes{QStringLiteral("Conforme"), QStringLiteral("Não Conforme"),
                             QStringLiteral("Todas")};
// Shown in lblDestinos by edtDestinosExit when the destination box holds nothing but whitespace.
const QString kTodasLabel = QStringLiteral("< Todas >");

// For example, kLinha at y 88 is placed at y 51 in the client area.
void place(QWidget* w, const Place& p) { w->setGeometry(p.x, p.y - kToolStripHeight, p.w, p.h); }

// The label is sized to its own text and right-aligned so that its right edge meets kLabelRight; a
// label 80 pixels wide starts at x 48.
QLabel* labelFor(const QString& name, const QString& text, const Place& control, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int width = label->sizeHint().width();
    place(label, {kLabelRight - width, control.y, width, kLinha.h});
    return label;
}

// A magnifying glass, drawn so that no picture file is needed.
QIcon magnifierIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pixmap);
}

// The lines of a multi-line box: an empty box has none, a final line break adds none.
QStringList linesOf(const QPlainTextEdit* edit) {
    // For example, "a\nb\n" gives {"a", "b"}, while "a\n\n" gives {"a", ""} because only one final
    // break is removed; an empty middle line is kept.
    QString text = edit->toPlainText();
    if (text.isEmpty()) return {};
    if (text.endsWith('\n')) text.chop(1);
    return text.split('\n');
}

}  // namespace

// Calls `onExit` when the watched control loses the focus to another control of its
// window (not when the window itself is deactivated or a pop-up opens), and `onKey`
// for each key pressed in it.
class TF_RRastreabilidadeAbateAnaliticoV6::ControlEvents : public QObject {
  public:
    // `onKey` returns true when it has consumed the key.
    ControlEvents(QWidget* control, std::function<void()> onExit,
                  std::function<bool(const QKeyEvent&)> onKey = {})
        : onExit_(std::move(onExit)), onKey_(std::move(onKey)) {
        // The filter object has no QObject parent; the window's controlEvents_ vector owns it and
        // so ends the filtering.
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && onExit_) {
            // Moving to another window or opening a pop-up such as the date edit's calendar does
            // not count as leaving the control.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onExit_();
        } else if (event->type() == QEvent::KeyPress && onKey_) {
            // True keeps the key from the control; false lets the control handle it as usual.
            return onKey_(*static_cast<QKeyEvent*>(event));
        }
        return false;
    }

  private:
    std::function<void()> onExit_;
    std::function<bool(const QKeyEvent&)> onKey_;
};

// model_ is declared before report_, so the model already exists when R5Report is built from it.
TF_RRastreabilidadeAbateAnaliticoV6::TF_RRastreabilidadeAbateAnaliticoV6(
    r5::data::Connection& connection, r5::lookup::TF_PesquisaGlobal7Report* destinationLookup,
    QWidget* parent)
    : TCF_Print_Form7(parent),
      connection_(connection),
      destinationLookup_(destinationLookup),
      model_(std::make_unique<RastreabilidadeModel>(connection)),
      report_(std::make_unique<R5Report>(*model_, connection)) {
    setObjectName(QStringLiteral("F_RRastreabilidadeAbateAnaliticoV6"));
    setWindowTitle(QStringLiteral("R5 - Rastreabilidade Abate Analítico"));
    setClientSize(kClientSize.width(), kClientSize.height());
    buildControls();
    // Both tool-bar buttons run the same handler; the guard of the base window wraps it.
    B_VisualizaClick = [this](QObject* sender) { VisualizaOuImprime(sender); };
    B_ImprimeClick = B_VisualizaClick;
}

// The exit handlers go first: destroying a focused control would otherwise call them.
TF_RRastreabilidadeAbateAnaliticoV6::~TF_RRastreabilidadeAbateAnaliticoV6() {
    controlEvents_.clear();
}

void TF_RRastreabilidadeAbateAnaliticoV6::buildControls() {
    // Every control is a child of the client area, whose origin lies below the tool strip.
    QWidget* area = clientArea();

    DBLookupComboBoxLinha = new QComboBox(area);
    DBLookupComboBoxLinha->setObjectName(QStringLiteral("DBLookupComboBoxLinha"));
    place(DBLookupComboBoxLinha, kLinha);
    lblLinha = labelFor("lblLinha", QStringLiteral("Linha Produção"), kLinha, area);

    cxDateEditDataAbate = new QDateEdit(area);
    cxDateEditDataAbate->setObjectName(QStringLiteral("cxDateEditDataAbate"));
    // The date pattern comes from the session's format settings.
    cxDateEditDataAbate->setDisplayFormat(r5::session::shortDateFormat());
    cxDateEditDataAbate->setCalendarPopup(true);
    place(cxDateEditDataAbate, kDataAbate);
    lblDataAbate = labelFor("lblDataAbate", QStringLiteral("Data do Abate"), kDataAbate, area);

    cmdLole = new QComboBox(area);
    cmdLole->setObjectName(QStringLiteral("cmdLole"));
    place(cmdLole, kLote);
    lblLote = labelFor("lblLote", QStringLiteral("Lote"), kLote, area);

    edtDestinos = new QPlainTextEdit(area);
    edtDestinos->setObjectName(QStringLiteral("edtDestinos"));
    edtDestinos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtDestinos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtDestinos->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the box instead of typing a tab character.
    edtDestinos->setTabChangesFocus(true);
    place(edtDestinos, kDestinos);
    lblDestino = labelFor("lblDestino", QStringLiteral("Habilitação"), kDestinos, area);

    b_pesquisaDestino =
        new TSpeedButton(QStringLiteral("b_pesquisaDestino"), QString(), QString(), area);
    b_pesquisaDestino->setIcon(magnifierIcon());
    place(b_pesquisaDestino, kPesquisaDestino);
    b_pesquisaDestino->OnClick = [this](QObject*) { b_pesquisaDestinoClick(); };

    lblDestinos = new QLabel(QStringLiteral("<Todos>"), area);
    lblDestinos->setObjectName(QStringLiteral("lblDestinos"));
    lblDestinos->setTextFormat(Qt::PlainText);
    lblDestinos->setFont(r5::forms::windowFont(11, true));
    QPalette navy = lblDestinos->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblDestinos->setPalette(navy);
    place(lblDestinos, kLblDestinos);

    rgSituacao = new QGroupBox(QStringLiteral("Situação"), area);
    rgSituacao->setObjectName(QStringLiteral("rgSituacao"));
    place(rgSituacao, kSituacao);
    // The button group belongs to the group box; the loop below gives each button its index in
    // kSituacoes as its id.
    rgSituacaoItems = new QButtonGroup(rgSituacao);
    auto* column = new QVBoxLayout(rgSituacao);
    for (int i = 0; i < kSituacoes.size(); ++i) {
        auto* item = new QRadioButton(kSituacoes[i], rgSituacao);
        item->setObjectName(QStringLiteral("rgSituacao_%1").arg(i));
        rgSituacaoItems->addButton(item, i);
        column->addWidget(item);
    }

    // Tab reaches the group on its chosen item; the arrows move between the items.
    connect(rgSituacaoItems, &QButtonGroup::buttonToggled, this, [this] {
        // Only the checked button takes Tab focus; the others take focus only by click.
        for (QAbstractButton* item : rgSituacaoItems->buttons())
            item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    });

    cb_idade = new QCheckBox(QStringLiteral("Imprimir Resumo por Faixa Idade"), area);
    cb_idade->setObjectName(QStringLiteral("cb_idade"));
    // Checked by default, so the age summary is included unless the user clears it; see
    // printedSummaries.
    cb_idade->setChecked(true);
    // Wider than designed when the substitute of "MS Sans Serif" needs it.
    place(cb_idade,
          {kIdade.x, kIdade.y, std::max(kIdade.w, cb_idade->sizeHint().width()), kIdade.h});

    // Tab order runs line, date, lot, destinations, each situation button, then the check box;
    // with the focus policy above, Tab stops only on the checked situation.
    setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    setTabOrder(cxDateEditDataAbate, cmdLole);
    setTabOrder(cmdLole, edtDestinos);
    QWidget* previous = edtDestinos;
    for (QAbstractButton* item : rgSituacaoItems->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, cb_idade);

    // The list datasets follow the rows the lists show.
    connect(DBLookupComboBoxLinha, &QComboBox::currentIndexChanged, this,
            [this](int row) { followList(model_->cds_LinhaProducao(), row); });
    connect(cmdLole, &QComboBox::currentIndexChanged, this,
            [this](int row) { followList(model_->cds_Lote(), row); });
    // Reloading the lots reads the database, so the date's exit handler runs inside
    // runReportingErrors; the destination exit only sets a label.
    controlEvents_.push_back(std::make_unique<ControlEvents>(cxDateEditDataAbate, [this] {
        r5::forms::runReportingErrors(this, [this] { cxDateEditDataAbateExit(); });
    }));
    controlEvents_.push_back(std::make_unique<ControlEvents>(
        edtDestinos, [this] { edtDestinosExit(); },
        [this](const QKeyEvent& key) { return destinationKey(key); }));
}

void TF_RRastreabilidadeAbateAnaliticoV6::followList(r5::data::Dataset& dataset, int row) {
    // An index of -1, an inactive dataset or a row past the end leaves the dataset as it is;
    // otherwise the list row equals the record number, because the fill functions add one item per
    // record in order.
    if (row >= 0 && dataset.isActive() && row < dataset.recordCount()) dataset.setRecNo(row);
}

void TF_RRastreabilidadeAbateAnaliticoV6::showEvent(QShowEvent* event) {
    // The base class goes first; a spontaneous show, such as the window system restoring a
    // minimised window, does not reload the lists.
    TCF_Print_Form7::showEvent(event);
    if (!event->spontaneous()) r5::forms::runReportingErrors(this, [this] { FormShow(); });
}

void TF_RRastreabilidadeAbateAnaliticoV6::FormShow() {
    // The date is reset to today on each such show.
    cxDateEditDataAbate->setDate(QDate::currentDate());
    model_->loadProductionLines();
    fillLineList();
    r5::data::Dataset& linhas = model_->cds_LinhaProducao();
    const bool semLinhas = linhas.isEmpty();
    // The first record's line is preselected; with no lines the list is empty, findData finds
    // nothing and no row is shown.
    selectKey(DBLookupComboBoxLinha, linhas,
              semLinhas ? 0 : linhas.value(0, *linhas.fieldIndex("ID_LINHA_PRODUCAO")).toDouble());
    // The saved report query text is taken by the model when it is created.
    rgSituacaoItems->button(static_cast<int>(Situacao::Todas))->setChecked(true);
    // selectKey has just moved the dataset to the first line's record, so this reads that line's
    // company.
    empresaDosLotes_ =
        semLinhas ? 0 : linhas.fieldByName("CODIGO_EMPRESA").asFloat();  // the current row
    model_->loadLots(empresaDosLotes_, DateTime::fromDate(cxDateEditDataAbate->date()));
    fillLotList();
    // Key 0 leaves the lot list blank unless some lot's key is 0, so the user must choose a lot.
    selectKey(cmdLole, model_->cds_Lote(), 0);
}

void TF_RRastreabilidadeAbateAnaliticoV6::cxDateEditDataAbateExit() {
    // The lot list keeps the company bound when the window was shown.
    model_->loadLots(empresaDosLotes_, DateTime::fromDate(cxDateEditDataAbate->date()));
    fillLotList();
    selectKey(cmdLole, model_->cds_Lote(), 0);
}

void TF_RRastreabilidadeAbateAnaliticoV6::edtDestinosExit() {
    // A box holding only spaces or line breaks counts as empty.
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? kTodasLabel : QString());
}

void TF_RRastreabilidadeAbateAnaliticoV6::edtDestinosKeyDown(int key) {
    if (key == kF3) b_pesquisaDestino->click();
}

// Enter moves to the next control, so Ctrl+Enter starts a new line in the box.
bool TF_RRastreabilidadeAbateAnaliticoV6::destinationKey(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Ctrl+Enter inserts a new block at the cursor and is consumed; every other key, F3 included,
    // reaches edtDestinosKeyDown and then the box.
    if (enter && key.modifiers().testFlag(Qt::ControlModifier)) {
        edtDestinos->textCursor().insertBlock();
        return true;
    }
    edtDestinosKeyDown(key.key());
    return false;
}

void TF_RRastreabilidadeAbateAnaliticoV6::b_pesquisaDestinoClick() {
    r5::forms::runReportingErrors(this, [this] {
        // The box's current lines go into the model and are stored before any dialog opens, even
        // when no dialog is set.
        model_->parameters().destinos = destinationLines();
        model_->storeDestinations();
        // destinationLookup_ is a QPointer, so it reads as null once the dialog object has been
        // destroyed.
        if (!destinationLookup_) return;
        destinationLookup_->parametrosPesquisa.Sql = destinationLookupSql();
        destinationLookup_->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // No value means the dialog was cancelled; the box is then left unchanged.
        const std::optional<QStringList> escolhidos = destinationLookup_->Open();
        if (!escolhidos) return;
        QStringList lines = destinationLines();
        // Chosen entries are appended after the existing lines and duplicates are kept: a box
        // holding "A" plus the choice {"B", "C"} gives the lines A, B, C.
        lines += *escolhidos;
        edtDestinos->setPlainText(lines.join('\n'));
        edtDestinos->moveCursor(QTextCursor::End);
        edtDestinos->setFocus(Qt::OtherFocusReason);
        // Setting the text triggers no focus-out, so the label is refreshed here directly.
        edtDestinosExit();
    });
}

QStringList TF_RRastreabilidadeAbateAnaliticoV6::destinationLines() const {
    return linesOf(edtDestinos);
}

void TF_RRastreabilidadeAbateAnaliticoV6::takeParametersFromControls() {
    RunParameters& p = model_->parameters();
    const QVariant linha = DBLookupComboBoxLinha->currentData();
    // With no current row the item data is invalid, and the key becomes 0.
    p.idLinhaProducao = linha.isValid() ? linha.toDouble() : 0;
    p.dataAbate = DateTime::fromDate(cxDateEditDataAbate->date());
    const QVariant lote = cmdLole->currentData();
    p.idLoteAbate = lote.isValid() ? lote.toDouble() : 0;
    p.destinos = destinationLines();
    // The checked button's id is its index in kSituacoes.
    p.situacao = static_cast<Situacao>(rgSituacaoItems->checkedId());
    p.resumoIdade = cb_idade->isChecked();
}

// Failures reach the guard of the base window, which shows them.
void TF_RRastreabilidadeAbateAnaliticoV6::VisualizaOuImprime(QObject* sender) {
    // Parameters go in first, the model runs, and the preview source is then built on the finished
    // run.
    takeParametersFromControls();
    model_->run();
    R5PreviewSource source(*report_, *model_);
    if (sender == B_Visualiza) {
        r5::forms::CF_Preview7 = new r5::forms::TCF_Preview7(this);
        // The new window is also kept in the global CF_Preview7.
        QPointer<r5::forms::TCF_Preview7> preview = r5::forms::CF_Preview7;
        struct Release {
            QPointer<r5::forms::TCF_Preview7>& window;
            // Release deletes the window when this block ends, also when Execute throws; if the
            // window is already gone, the QPointer yields null and the delete does nothing.
            ~Release() { delete window.data(); }
        } release{preview};
        preview->Execute(source);
    } else if (sender == B_Imprime) {
        source.print(this);
    }
}

void TF_RRastreabilidadeAbateAnaliticoV6::fillLineList() {
    // The blocker keeps currentIndexChanged quiet during clear and refill, so followList never
    // sees a half-filled list.
    const QSignalBlocker quiet(DBLookupComboBoxLinha);
    DBLookupComboBoxLinha->clear();
    const r5::data::Dataset& ds = model_->cds_LinhaProducao();
    const int id = *ds.fieldIndex("ID_LINHA_PRODUCAO");
    const int descricao = *ds.fieldIndex("DESCRICAO");
    for (int row = 0; row < ds.recordCount(); ++row)
        DBLookupComboBoxLinha->addItem(ds.value(row, descricao).toString(),
                                       ds.value(row, id).toDouble());
}

void TF_RRastreabilidadeAbateAnaliticoV6::fillLotList() {
    const QSignalBlocker quiet(cmdLole);
    cmdLole->clear();
    const r5::data::Dataset& ds = model_->cds_Lote();
    const int id = *ds.fieldIndex("ID_LOTE_ABATE");
    const int propriedade = *ds.fieldIndex("PROPRIEDADE_RURAL");
    for (int row = 0; row < ds.recordCount(); ++row)
        cmdLole->addItem(ds.value(row, propriedade).toString(), ds.value(row, id).toDouble());
}

// Shows the row whose key is `key` and positions the list's dataset on it; with no
// such row the list shows nothing.
void TF_RRastreabilidadeAbateAnaliticoV6::selectKey(QComboBox* list, r5::data::Dataset& dataset,
                                                    double key) {
    const int row = list->findData(key);
    // With no match findData returns -1; setting index -1 blanks the list, and followList then
    // leaves the dataset where it was.
    list->setCurrentIndex(row);
    followList(dataset, row);
}

}  // namespace r5::reports
