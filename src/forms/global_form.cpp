/*
 * A base dialog with a fixed size, a white tool strip across its top and a client area below the
 * strip. Its application-wide event filter catches every plain Enter aimed at a control of this
 * window and hands it to the virtual FormKeyPress. Inside a grid, FormKeyPress moves to the next
 * column and lets the grid receive the key as well. Anywhere else it moves the focus to the next
 * control and swallows the key. Esc is ignored instead of rejecting the dialog. Static helpers
 * rewrite the flags of a Dataset's fields.
 */
#include "forms/global_form.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "dataaccess/dataset.h"
#include "forms/speed_button.h"

namespace r5::forms {

namespace {
// Heights in pixels. The panel is fixed at 37, the top spacer at 5 and the bevel at 3, so the
// stretching tool bar gets 29 of its 30-pixel maximum.
struct ToolStripLayout {
    int panelHeight = 37;
    int topSpacer = 5;
    int toolBarHeight = 30;
    int bevelHeight = 3;
    int firstSeparator = 4;
    int panelSeparatorWidth = 1;
    int panelSeparatorHeight = 26;
};
constexpr ToolStripLayout kStrip;
// The default fixed size of the whole dialog, tool strip included.
constexpr QSize kGlobalFormSize(615, 335);

// The white Window colour only paints because autoFillBackground is set.
QWidget* whitePanel(const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

// The grid that holds the focus, directly or through its cell editor.
QTableView* focusedGrid(QWidget* focus, QWidget* window) {
    // Walks up the parents, so a cell editor inside a grid's viewport still finds the grid; the
    // walk stops at the window.
    for (QWidget* w = focus; w && w != window; w = w->parentWidget())
        if (auto* grid = qobject_cast<QTableView*>(w)) return grid;
    return nullptr;
}

bool isEnterKey(const QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Shift is not excluded, so Shift+Enter also counts as Enter.
    return enter && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
}  // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(windowFont());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolStrip();
    layout->addWidget(Panel_ToolBar);
    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    layout->addWidget(clientArea_, 1);
    setClientSize(kGlobalFormSize.width(), kGlobalFormSize.height());
    // Key preview: the window sees keys before its controls.
    qApp->installEventFilter(this);
}

// The constructor installed this window as an application-wide filter; the destructor removes it
// again.
TCF_Global_Form7::~TCF_Global_Form7() { qApp->removeEventFilter(this); }

void TCF_Global_Form7::buildToolStrip() {
    Panel_ToolBar = whitePanel(QStringLiteral("Panel_ToolBar"), this);
    Panel_ToolBar->setFixedHeight(kStrip.panelHeight);
    auto* column = new QVBoxLayout(Panel_ToolBar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel_TopToolBar = whitePanel(QStringLiteral("Panel_TopToolBar"), Panel_ToolBar);
    Panel_TopToolBar->setFixedHeight(kStrip.topSpacer);
    ToolBar1 = whitePanel(QStringLiteral("ToolBar1"), Panel_ToolBar);
    ToolBar1->setMaximumHeight(kStrip.toolBarHeight);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(kStrip.bevelHeight);
    column->addWidget(Panel_TopToolBar);
    column->addWidget(ToolBar1, 1);
    column->addWidget(Bevel_Panel);

    toolBarLayout_ = new QHBoxLayout(ToolBar1);
    toolBarLayout_->setContentsMargins(0, 0, 0, 0);
    toolBarLayout_->setSpacing(0);
    toolBarLayout_->addSpacing(kStrip.firstSeparator);  // Template_Separator1
    QWidget* separator = whitePanel(QStringLiteral("Panel_Separator_1"), ToolBar1);
    separator->setFixedSize(kStrip.panelSeparatorWidth, kStrip.panelSeparatorHeight);
    toolBarLayout_->addWidget(separator);
    // The stretch comes last, so widgets inserted before it stay packed to the left after the
    // separator.
    toolBarLayout_->addStretch(1);
}

// Fixes the outer size of the dialog, so the window cannot be resized.
void TCF_Global_Form7::setClientSize(int width, int height) { setFixedSize(width, height); }

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // The filter is application-wide, so it drops events for objects that are not widgets or
    // belong to other windows.
    if (!target || target->window() != this) return false;
    // Only the first delivery (to the focused control), not the propagation to parents.
    QWidget* focus = QApplication::focusWidget();
    // An ignored key press propagates to the parent widgets and passes through the filter again;
    // only the delivery to the focus widget, or to the dialog when nothing has focus, is handled.
    if (target != (focus ? focus : this)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnterKey(key)) return false;
    // FormKeyPress may clear the character; a cleared key is swallowed, while a kept key still
    // reaches the control.
    QChar typed(13);
    FormKeyPress(this, typed);
    return typed.isNull();
}

void TCF_Global_Form7::FormKeyPress(QObject* /*sender*/, QChar& key) {
    if (key != QChar(13)) return;
    if (QTableView* grid = focusedGrid(QApplication::focusWidget(), this)) {
        // Enter walks the grid's columns; the grid still receives the key.
        const QModelIndex current = grid->currentIndex();
        const int columns = grid->model() ? grid->model()->columnCount() : 0;
        if (current.isValid() && columns > 0) {
            // Wraps around within the same row; with 4 columns, Enter in column 3 moves to column
            // 0.
            const int next = current.column() < columns - 1 ? current.column() + 1 : 0;
            grid->setCurrentIndex(current.siblingAtColumn(next));
        }
        return;
    }
    // Outside a grid, Enter acts as Tab and the control never receives it.
    key = QChar();
    focusNextChild();
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent* event) {
    // Esc does not close our windows; only their own commands do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Ignoring passes Esc on to the parent widget, whereas QDialog's handling would reject the
        // dialog.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::SetFlagField(r5::data::Dataset& dataSet, const QStringList& fields,
                                    r5::data::FieldFlags flags) {
    for (const QString& name : fields) {
        const int index = dataSet.fieldByName(name).index();
        r5::data::FieldDef& def = dataSet.fieldDef(index);
        def.flags = flags;
        // Besides the flags, each listed field is also made optional.
        def.required = false;
    }
}

void TCF_Global_Form7::SetFlagKey(r5::data::Dataset& dataSet, const QStringList& keys) {
    using namespace r5::data;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        FieldDef& def = dataSet.fieldDef(i);
        // Key fields get exactly InUpdate, InWhere and InKey. Every other field loses only InWhere
        // and keeps its remaining bits.
        if (keys.contains(def.name, Qt::CaseSensitive))
            def.flags = InUpdate | InWhere | InKey;
        else
            def.flags &= ~FieldFlags(InWhere);
    }
}

}  // namespace r5::forms
