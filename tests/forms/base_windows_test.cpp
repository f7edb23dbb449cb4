// The base windows: Enter as Tab, the command guard, the field flags.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "dataaccess/dataset.h"
#include "dataaccess/db_error.h"
#include "forms/num_edit.h"
#include "forms/print_form.h"
#include "forms/speed_button.h"
#include "support/modal_driver.h"
#include "support/qt_printers.h"

using namespace r5::forms;

namespace {

// Shows the window, asks for activation and waits until the window system reports it active. It
// returns false if that never happens, and callers assert on it because the key events below go to
// the focus widget.
bool showAndActivate(QWidget& w) {
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// True when the focus is on `w` or on any child of it, so a control whose focus sits on an inner
// child still counts. It is false when nothing has focus.
bool holdsFocus(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// Sends Return to whatever widget has the focus at this moment, not to a fixed target, so each
// press follows the focus as it moves.
void pressEnter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

// A report window with two fields and a command that records what happened.
class ReportWindow : public TCF_Print_Form7 {
  public:
    // Both buttons run the same recorder, and `senders` tells the clicks apart. The recorder logs
    // "command" and the sender before calling the optional `command` hook, so a refused click
    // leaves no trace.
    ReportWindow() {
        auto* layout = new QVBoxLayout(clientArea());
        field = new TNumEdit(clientArea());
        text = new QLineEdit(clientArea());
        layout->addWidget(field);
        layout->addWidget(text);
        // "exit" is logged so a test can check that leaving the field comes before "command".
        connect(field, &TNumEdit::exited, this, [this] { events << "exit"; });
        B_VisualizaClick = [this](QObject* sender) {
            events << "command";
            senders << sender;
            if (command) command(sender);
        };
        B_ImprimeClick = B_VisualizaClick;
    }
    TNumEdit* field;
    QLineEdit* text;
    QStringList events;
    QList<QObject*> senders;
    std::function<void(QObject*)> command;
};

}  // namespace

TEST(GlobalForm, EnterMovesTheFocusInTabOrder) {
    TCF_Global_Form7 w;
    auto* layout = new QVBoxLayout(w.clientArea());
    auto* memo = new QPlainTextEdit;
    // The widgets get their tab order from the order they are added to the layout. The memo is
    // kept so the test can check afterwards that Enter did not type into it.
    const QList<QWidget*> chain = {new QLineEdit, new QCheckBox("c"), new QRadioButton("r"),
                                   new QComboBox, new QDateEdit,      memo,
                                   new QLineEdit};
    for (QWidget* c : chain) layout->addWidget(c);
    ASSERT_TRUE(showAndActivate(w));
    chain.first()->setFocus();
    for (int i = 1; i < chain.size(); ++i) {
        pressEnter();
        // The message names the class that actually got the focus, which shows where the chain
        // broke.
        EXPECT_TRUE(holdsFocus(chain[i])) << "step " << i << " went to "
                                          << QApplication::focusWidget()->metaObject()->className();
    }
    // An empty memo shows that Enter moved the focus on instead of inserting a line break.
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(GlobalForm, EnterInAGridWalksItsColumnsAndReachesTheGrid) {
    TCF_Global_Form7 w;
    auto* layout = new QVBoxLayout(w.clientArea());
    QStandardItemModel model(2, 3);
    auto* grid = new QTableView;
    grid->setModel(&model);
    layout->addWidget(grid);
    layout->addWidget(new QLineEdit);
    ASSERT_TRUE(showAndActivate(w));
    grid->setFocus();
    // Starting on row 1 at column 0, three presses should give columns 1, 2 and then 0. The row
    // stays 1, so the cursor wraps within the row rather than moving to the next one.
    grid->setCurrentIndex(model.index(1, 0));
    QSignalSpy activated(grid, &QTableView::activated);
    for (int expected : {1, 2, 0}) {
        pressEnter();
        EXPECT_EQ(grid->currentIndex().column(), expected);
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_TRUE(holdsFocus(grid));
    }
    // Each Enter in the grid also emits `activated`, giving three in all.
    EXPECT_EQ(activated.count(), 3);
}

TEST(PrintForm, GuardRefusesACommandArrivingWhileOneRuns) {
    ReportWindow w;
    ASSERT_TRUE(showAndActivate(w));
    bool flagInside = false;
    w.command = [&](QObject*) {
        flagInside = w.botaoClicado();
        // If the guard let the nested click through, the recorder would already have added a
        // second sender. Returning here stops that second run from opening another loop and
        // nesting without end.
        if (w.senders.size() > 1) return;
        // A click handled by an event loop inside the running command.
        QEventLoop loop;
        // The zero-delay timer fires inside `loop.exec()`, so the second click arrives while the
        // first command is still on the stack.
        QTimer::singleShot(0, &loop, [&] {
            QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
            loop.quit();
        });
        loop.exec();
    };
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(flagInside);
    // Only one sender means the nested click was refused. The guard flag is set during the command
    // and cleared after it.
    EXPECT_EQ(w.senders.size(), 1);
    EXPECT_FALSE(w.botaoClicado());
    // Once the first command has finished, a click on the other button is accepted.
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    ASSERT_EQ(w.senders.size(), 2);
    EXPECT_EQ(w.senders[0], w.B_Visualiza);
    EXPECT_EQ(w.senders[1], w.B_Imprime);
}

TEST(PrintForm, FailingCommandIsReportedAndTheGuardResets) {
    ReportWindow w;
    ASSERT_TRUE(showAndActivate(w));
    // The hook throws, and the test expects the exception's message to appear in a modal box while
    // the guard flag is already clear.
    w.command = [](QObject*) { throw std::runtime_error("Falha ao abrir a consulta"); };
    bool flagWhileBoxShown = true;
    QString text;
    {
        r5::test::ModalWatcher watcher([&](QWidget* box) {
            text = r5::test::messageBoxText(box);
            flagWhileBoxShown = w.botaoClicado();
        });
        QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
        EXPECT_EQ(watcher.seen(), 1);
    }
    EXPECT_EQ(text, "Falha ao abrir a consulta");
    EXPECT_FALSE(flagWhileBoxShown);
    EXPECT_FALSE(w.botaoClicado());
    EXPECT_TRUE(w.isVisible());
    // With the hook cleared, the recorder still runs, so a click accepted after the failure makes
    // two senders.
    w.command = nullptr;
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(w.senders.size(), 2);
}

TEST(PrintForm, FieldExitRunsBeforeTheCommandAndNoControlKeepsTheFocus) {
    ReportWindow w;
    ASSERT_TRUE(showAndActivate(w));
    QObject::connect(w.text, &QLineEdit::editingFinished, &w, [&] { w.events << "text exit"; });
    // The casts give both pointers one type for the initializer list. One case is the numeric
    // field, whose `exited` signal is logged, and the other is the plain line edit, whose
    // `editingFinished` is logged.
    for (QWidget* field : {static_cast<QWidget*>(w.field), static_cast<QWidget*>(w.text)}) {
        w.events.clear();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClicks(field, "12");
        QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
        // Exactly two events are expected, the field's exit and then "command", and after the
        // click no widget holds the focus.
        ASSERT_EQ(w.events.size(), 2);
        EXPECT_EQ(w.events.last(), "command");
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
    }
}

TEST(PrintForm, AcceleratorsGoThroughTheGuardAndTheUnattachedMenuDoesNothing) {
    ReportWindow w;
    ASSERT_TRUE(showAndActivate(w));
    // Without the attached popup menu these chords must reach neither button nor close the window.
    // The short wait gives any delayed activation time to show up.
    for (auto chord : {Qt::CTRL | Qt::Key_I, Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::Key_F4}) {
        QTest::keyClick(&w, chord.key(), chord.keyboardModifiers());
        QTest::qWait(150);
    }
    EXPECT_TRUE(w.senders.isEmpty());
    EXPECT_TRUE(w.isVisible());

    QTest::keyClick(&w, Qt::Key_V, Qt::AltModifier);
    // Alt mnemonics click the buttons through the same guard. Because the click may be delivered
    // later, the test polls instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.senders.size() == 1; }, 2000));
    QTest::keyClick(&w, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.senders.size() == 2; }, 2000));
    EXPECT_EQ(w.senders, QList<QObject*>({w.B_Visualiza, w.B_Imprime}));
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    // Alt+S closes the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
}

TEST(PrintForm, AttachedMenuShortcutsClickTheButtons) {
    ReportWindow w;
    w.attachPrintPopupMenu();
    ASSERT_TRUE(showAndActivate(w));
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w.senders, QList<QObject*>({w.B_Visualiza, w.B_Imprime}));
}

namespace {
// Builds three text fields: ID, Nome and Peso. Each starts with kDefaultFieldFlags plus Hidden,
// and its last argument is true, which the tests read back as `required`.
r5::data::Dataset threeFields() {
    using namespace r5::data;
    RowSet rows;
    for (const char* name : {"ID", "Nome", "Peso"})
        rows.fields.push_back(
            FieldDef{name, FieldType::Text, {}, kDefaultFieldFlags | Hidden, true});
    r5::data::Dataset ds;
    ds.load(std::move(rows));
    return ds;
}
// Returns the flags in field order.
std::vector<unsigned> flagsOf(const r5::data::Dataset& ds) {
    std::vector<unsigned> out;
    for (const auto& f : ds.fieldDefs()) out.push_back(f.flags);
    return out;
}
}  // namespace

TEST(FieldFlags, SetFlagFieldByNameWithoutCaseStopsAtAMissingName) {
    using namespace r5::data;
    auto ds = threeFields();
    // Names match without regard to case, and each matched field's flags are replaced by `InKey`
    // and its `required` is cleared. The unmatched Peso keeps InUpdate | InWhere | Hidden, which
    // is the default plus Hidden.
    TCF_Global_Form7::SetFlagField(ds, {"id", "NOME"}, InKey);
    EXPECT_EQ(flagsOf(ds), (std::vector<unsigned>{InKey, InKey, InUpdate | InWhere | Hidden}));
    EXPECT_FALSE(ds.fieldDefs()[0].required);
    EXPECT_TRUE(ds.fieldDefs()[2].required);

    // Names are handled in order. "peso" is set to InUpdate, "nada" is missing and throws, and
    // "id" is never reached, so it keeps InKey.
    EXPECT_THROW(TCF_Global_Form7::SetFlagField(ds, {"peso", "nada", "id"}, InUpdate),
                 DatabaseError);
    EXPECT_EQ(flagsOf(ds), (std::vector<unsigned>{InKey, InKey, InUpdate}));
}

TEST(FieldFlags, SetFlagKeyMarksExactNamesAndDropsWhereElsewhere) {
    using namespace r5::data;
    const unsigned key = InUpdate | InWhere | InKey;
    const unsigned other = InUpdate | Hidden;
    struct Case {
        QStringList keys;
        std::vector<unsigned> expected;
    };
    // Key names must match exactly, and their order does not matter. Key fields get InUpdate |
    // InWhere | InKey, and every other field becomes InUpdate | Hidden, losing InWhere. A
    // lowercase "nome" matches nothing, so all three fields lose InWhere and nothing is thrown.
    for (const Case& c : std::vector<Case>{{{"Peso", "ID"}, {key, other, key}},
                                           {{"ID", "Peso"}, {key, other, key}},
                                           {{"nome"}, {other, other, other}}}) {
        auto ds = threeFields();
        TCF_Global_Form7::SetFlagKey(ds, c.keys);
        EXPECT_EQ(flagsOf(ds), c.expected) << c.keys.join(",").toStdString();
    }
}
