#pragma once
// What the two lookup dialogs share: the toolbar, the search panel, the menus
// and their keys, the statement with its in-memory result, and the grid's model.
#include <QDialog>
#include <functional>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "lookup/lookup_layout.h"
#include "lookup/lookup_table_model.h"
#include "lookup/search_condition.h"

class QAction;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QVBoxLayout;

namespace r5::lookup {

class LookupDialogBase : public QDialog {
    Q_OBJECT

  public:
    LookupDialogBase(r5::data::Connection& connection, const LookupLayout& layout,
                     QWidget* parent = nullptr);
    ~LookupDialogBase() override;

    // The result shown by the grid (read-only for callers and tests).
    const r5::data::Dataset& result() const { return ds_; }
    LookupTableModel& model() { return model_; }

    void B_OKClick() { accept(); }
    void B_CancelaClick() { reject(); }
    virtual void B_LocalizaClick() = 0;
    // Searches; then, if the window is still open, the grid takes the focus.
    void Localizar1Click();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

    // The search clause for the chosen column, operator, case option and text.
    Predicate currentSearchClause() const;
    // Runs the statement and holds its rows; on failure the result stays closed.
    // The hourglass shows meanwhile; the grid follows the result.
    void openStatement(const QStringList& lines, const QString& searchValue = {});
    void closeResult();
    // Runs `step`; a failure goes to the error box and the window stays open.
    void reportingFailures(const std::function<void()>& step);
    // Moves the grid's focus to the first row, if any.
    void focusFirstRow();
    void setSearchAvailable(bool available);
    void fillColumnList(const QStringList& names, int selected, int defaultOperator);
    void startInSearchBox();

    // Children built here; derived dialogs add their panels around the grid.
    QVBoxLayout* mainLayout_ = nullptr;
    QGridLayout* searchLayout_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancela = nullptr;
    QPushButton* B_Localiza = nullptr;
    QPushButton* B_Tabela = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;
    QTableView* grid_ = nullptr;

    r5::data::Query query_;
    r5::data::Dataset ds_;
    LookupTableModel model_;

  private:
    void buildToolbar();
    void buildSearchPanel(int height);
    void buildMenus();
    void buildGrid();
    void syncGridToCursor();
};

}  // namespace r5::lookup
