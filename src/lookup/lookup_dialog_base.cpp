/*
 * Builds the shared body of the lookup dialogs and the steps that derived dialogs call. The
 * constructor stacks, in one zero-margin column, a flat toolbar, the search panel and a grid bound
 * to model_. model_ reads ds_, which reads query_; the members are declared in that order, so each
 * one wraps an object that already exists. Searches go through openStatement, which reloads the
 * model whether the open succeeds or fails, and every model reset puts the grid's current cell
 * back on the model's current row. Enter and Esc are handled by keyPressEvent, not by their menu
 * actions.
 */
#include "lookup/lookup_dialog_base.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "forms/error_report.h"

namespace r5::lookup {

namespace {

// Shows the hourglass for its lifetime, also when the guarded step fails.
class WaitCursor {
  public:
    // Override cursors stack, so each destructor undoes only its own push, even when guards are
    // nested.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Both the main Return key and the keypad Enter count.
bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

LookupDialogBase::LookupDialogBase(r5::data::Connection& connection, const LookupLayout& layout,
                                   QWidget* parent)
    : QDialog(parent), query_(connection), ds_(query_), model_(ds_) {
    setWindowTitle("Pesquisa ");
    resize(layout.client);
    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);
    // The order matters: the toolbar and panel go into mainLayout_ above the grid, and buildMenus
    // needs Word_Search from buildSearchPanel.
    buildToolbar();
    buildSearchPanel(layout.searchPanelHeight);
    buildMenus();
    buildGrid();
}

LookupDialogBase::~LookupDialogBase() = default;

void LookupDialogBase::buildToolbar() {
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName("ToolBar");
    toolbar_->setFixedHeight(kToolbarHeight);
    toolbar_->setAutoFillBackground(true);
    QPalette white = toolbar_->palette();
    white.setColor(QPalette::Window, Qt::white);
    toolbar_->setPalette(white);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, toolbar_);
        b->setObjectName(name);
        b->setFlat(true);
        b->setAutoDefault(false);
        // NoFocus keeps the focus in the search box or the grid, which keyPressEvent uses to
        // choose between searching and OK.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    B_OK = button("B_OK", "&OK");
    B_Cancela = button("B_Cancela", "&Cancela");
    auto* divider = new QFrame(toolbar_);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    B_Localiza = button("B_Localiza", "&Localizar");
    B_Localiza->setStatusTip("Localiza um registro");
    // Starts disabled because the box is empty; the textChanged connection in buildSearchPanel
    // keeps it in step with the text.
    B_Localiza->setEnabled(false);
    B_Tabela = button("B_Tabela", "&Tabela");
    // B_Tabela is built but hidden, and nothing in this file shows it again.
    B_Tabela->hide();
    row->addStretch();
    mainLayout_->addWidget(toolbar_);

    connect(B_OK, &QPushButton::clicked, this, &LookupDialogBase::B_OKClick);
    connect(B_Cancela, &QPushButton::clicked, this, &LookupDialogBase::B_CancelaClick);
    connect(B_Localiza, &QPushButton::clicked, this, [this] { B_LocalizaClick(); });
}

void LookupDialogBase::buildSearchPanel(int height) {
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(height);
    searchLayout_ = new QGridLayout(Panel1);
    searchLayout_->setContentsMargins(4, 2, 4, 2);
    searchLayout_->setVerticalSpacing(0);

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setFixedWidth(kColumnListWidth);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setFixedWidth(kOperatorListWidth);
    // The order of operatorItems is the one that fillColumnList's defaultOperator counts into,
    // starting from one.
    ComboBox2->addItems(operatorItems());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName("Word_Search");
    Word_Search->setFixedWidth(kSearchBoxWidth);
    searchLayout_->addWidget(ComboBox1, 0, 0);
    searchLayout_->addWidget(ComboBox2, 0, 1);
    searchLayout_->addWidget(Word_Search, 0, 2);

    auto* cases = new QVBoxLayout;
    cases->setSpacing(0);
    RadioMaiuscula = new QRadioButton("&Maiúsculas", Panel1);
    RadioMaiuscula->setObjectName("RadioMaiuscula");
    RadioMinuscula = new QRadioButton("Mi&núsculas", Panel1);
    RadioMinuscula->setObjectName("RadioMinuscula");
    RadioIdentico = new QRadioButton("&Idêntico", Panel1);
    RadioIdentico->setObjectName("RadioIdentico");
    // Upper case is the starting choice, and it decides the case option that currentSearchClause
    // reads.
    RadioMaiuscula->setChecked(true);
    for (auto* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) cases->addWidget(r);
    // The case buttons span two grid rows in column 3; column 4 stretches, so the controls stay
    // packed to the left.
    searchLayout_->addLayout(cases, 0, 3, 2, 1);
    searchLayout_->setColumnStretch(4, 1);
    mainLayout_->addWidget(Panel1);

    // Only the button follows the text; the F3 action's enabled state is set by setSearchAvailable
    // alone.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
}

void LookupDialogBase::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Pesquisar1 = PopupMenu1->addAction("&Localizar");
    Pesquisar1->setObjectName("Pesquisar1");
    Pesquisar1->setShortcut(Qt::Key_F3);
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Pesquisar1);  // F3 works anywhere in the window
    PopupMenu1->addSeparator();
    // Enter and Esc are shown in the menu and handled by keyPressEvent, because
    // Enter means "search" in the search box and "OK" elsewhere.
    OK1 = PopupMenu1->addAction("OK");
    OK1->setObjectName("OK1");
    // Only display text: OK1 and Cancela1 are not added to the dialog, so Return and Esc still
    // reach keyPressEvent.
    OK1->setShortcut(Qt::Key_Return);
    Cancela1 = PopupMenu1->addAction("Cancela");
    Cancela1->setObjectName("Cancela1");
    Cancela1->setShortcut(Qt::Key_Escape);
    connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(); });
    connect(OK1, &QAction::triggered, this, &LookupDialogBase::B_OKClick);
    connect(Cancela1, &QAction::triggered, this, &LookupDialogBase::B_CancelaClick);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Localizar1 = PopupMenu2->addAction("Localizar");
    Localizar1->setObjectName("Localizar1");
    // Localizar1 lives only in PopupMenu2, so Return typed in the search box still goes through
    // keyPressEvent.
    Localizar1->setShortcut(Qt::Key_Return);
    connect(Localizar1, &QAction::triggered, this, &LookupDialogBase::Localizar1Click);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
}

void LookupDialogBase::buildGrid() {
    grid_ = new QTableView(this);
    grid_->setModel(&model_);
    // The model paints the focused row itself; a selection would cover its colours.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mainLayout_->addWidget(grid_, 1);
    // Moving the grid's current cell moves the model's cursor row; invalid indexes are ignored.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) model_.setCurrentRow(current.row());
            });
    // After every reload the grid's current cell follows the model's row, so the cursor is kept in
    // sync both ways.
    connect(&model_, &QAbstractItemModel::modelReset, this, &LookupDialogBase::syncGridToCursor);
}

void LookupDialogBase::syncGridToCursor() {
    const int row = model_.currentRow();
    // A negative row means there is no current row, and the grid is left as it is.
    if (row < 0) return;
    QModelIndex target;
    // Takes the first visible column of that row. Example: with columns 0 and 1 hidden, row 4
    // gives index (4, 2). If every column is hidden, no index is set.
    for (int c = 0; c < model_.columnCount() && !target.isValid(); ++c) {
        if (!grid_->isColumnHidden(c)) target = model_.index(row, c);
    }
    if (target.isValid()) grid_->setCurrentIndex(target);
}

void LookupDialogBase::Localizar1Click() {
    B_LocalizaClick();
    // The search may have closed the window, and a hidden grid is not given the focus.
    if (isVisible()) grid_->setFocus();
}

void LookupDialogBase::keyPressEvent(QKeyEvent* event) {
    // Enter in the search box searches; anywhere else it confirms the dialog. Both Enter and Esc
    // are consumed here.
    if (isEnterKey(event->key())) {
        if (focusWidget() == Word_Search) {
            Localizar1Click();
        } else {
            B_OKClick();
        }
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        B_CancelaClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

Predicate LookupDialogBase::currentSearchClause() const {
    // Identical is used only when neither Maiúsculas nor Minúsculas is checked.
    CaseOption caseOption = CaseOption::Identical;
    if (RadioMaiuscula->isChecked()) caseOption = CaseOption::Upper;
    if (RadioMinuscula->isChecked()) caseOption = CaseOption::Lower;
    return searchClause(ComboBox1->currentText(), caseOption, ComboBox2->currentText(),
                        Word_Search->text());
}

void LookupDialogBase::openStatement(const QStringList& lines, const QString& searchValue) {
    // The hourglass is restored on every exit, including the rethrow below.
    WaitCursor wait;
    // The old result is closed first, so a failing open leaves no earlier rows behind.
    ds_.close();
    query_.sql() = lines;
    query_.setText(QString::fromLatin1(kSearchParameter), searchValue);
    try {
        ds_.open();
    } catch (...) {
        // Reloaded before rethrowing, so the grid drops the old rows instead of reading a closed
        // dataset.
        model_.reload();
        throw;
    }
    model_.reload();
}

void LookupDialogBase::closeResult() {
    ds_.close();
    // The reload empties the grid to match the closed result.
    model_.reload();
}

void LookupDialogBase::reportingFailures(const std::function<void()>& step) {
    r5::forms::runReportingErrors(this, step);
}

void LookupDialogBase::focusFirstRow() {
    // Does nothing on a closed or empty result, where there is no first row to move to.
    if (ds_.isActive() && !ds_.isEmpty()) {
        ds_.first();
        // The reload makes the grid, through modelReset and syncGridToCursor, land on the moved
        // cursor.
        model_.reload();
    }
}

void LookupDialogBase::setSearchAvailable(bool available) {
    // The button, the panel with its search box and the F3 action are switched together.
    B_Localiza->setVisible(available);
    Panel1->setVisible(available);
    Pesquisar1->setEnabled(available);
}

void LookupDialogBase::fillColumnList(const QStringList& names, int selected, int defaultOperator) {
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // A selected index outside the name list leaves no column chosen (index -1).
    ComboBox1->setCurrentIndex(selected >= 0 && selected < names.size() ? selected : -1);
    // defaultOperator counts from 1. Example: 3 selects index 2, while 0, or any value past the
    // list, selects nothing.
    const int op = defaultOperator - 1;
    ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : -1);
}

void LookupDialogBase::startInSearchBox() {
    Word_Search->setFocus();
    // Selecting the whole text lets typing replace the previous search.
    Word_Search->selectAll();
}

}  // namespace r5::lookup
