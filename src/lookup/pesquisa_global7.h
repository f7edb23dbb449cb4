#pragma once
// TF_PesquisaGlobal7: modal lookup of one record over a caller's SELECT, with
// ordering by a title click and, in the word-search style, a search panel.
#include "dataaccess/value.h"
#include "lookup/lookup_dialog_base.h"
#include "lookup/lookup_params.h"

namespace r5::lookup {

class TF_PesquisaGlobal7 : public LookupDialogBase {
    Q_OBJECT

  public:
    explicit TF_PesquisaGlobal7(r5::data::Connection& connection, QWidget* parent = nullptr);

    // Shows the window modally over `SQL`. Returns column `ResultField` (1-based)
    // of the current row when the user accepts, a null value otherwise (also when
    // there is no row). `DefaultField` counts every result column, ROWID included.
    // A failure of the base statement reaches the caller; the window is not shown.
    r5::data::Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                         pgStyle Style, const QString& OrderField);

    void B_LocalizaClick() override;
    void DBGrid1DblClick() { B_OKClick(); }
    void DBGrid1TitleClick(int column);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void cdsMainAfterOpen();

    pgStyle style_ = pgWordSearch;
    QString searchValue_;  // bound to the search clause while it stands
};

}  // namespace r5::lookup
