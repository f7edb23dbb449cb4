#pragma once
// TCF_Global_Form7: the root of our windows. A fixed-size window with a white
// tool strip across its top; Enter acts as Tab anywhere in the window.
#include <QDialog>
#include <QStringList>

#include "dataaccess/field.h"

class QFrame;
class QHBoxLayout;

namespace r5::data {
class Dataset;
}

namespace r5::forms {

class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
  public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    // The window's size below the title bar; the window cannot be resized.
    void setClientSize(int width, int height);
    // Where a derived window puts its controls (below the tool strip).
    QWidget* clientArea() const { return clientArea_; }

    // Sets exactly `flags` on each named field (case-insensitive lookup) and
    // makes it optional. A missing name throws; fields before it keep the change.
    static void SetFlagField(r5::data::Dataset& dataSet, const QStringList& fields,
                             r5::data::FieldFlags flags);
    // Fields named in `keys` (exact case) become key fields; every other field
    // stops identifying the row.
    static void SetFlagKey(r5::data::Dataset& dataSet, const QStringList& keys);

    // The window's key preview: sees each typed character before the focused
    // control; clears `key` when the control must not receive it.
    virtual void FormKeyPress(QObject* sender, QChar& key);

    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QHBoxLayout* toolBarLayout() const { return toolBarLayout_; }

  private:
    void buildToolStrip();

    QWidget* clientArea_ = nullptr;
    QHBoxLayout* toolBarLayout_ = nullptr;
};

}  // namespace r5::forms
