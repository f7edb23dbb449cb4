/*
 * Builds the report tool bar and context menu of the parameter windows, and lets only one preview
 * or print command run at a time. Clicks on B_Visualiza and B_Imprime first go through lambdas
 * that read B_VisualizaClick and B_ImprimeClick at click time. On first show, FormCreate saves
 * those lambdas and puts ControleVisualizaClick and ControleImprimeClick in front of them. Both
 * share runGuarded and the BotaoClicado flag, so a second click is dropped while a command runs.
 * Menu actions forward to the buttons' click.
 */
#include "forms/print_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include "forms/error_report.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"

namespace r5::forms {

namespace {
constexpr QSize kPrintFormSize(481, 199);
constexpr QSize kButtonSize(65, 26);
constexpr int kDividerWidth = 8;  // Template_Separator2

struct ButtonDef {
    const char* name;
    const char* caption;
    const char* hint;
};
constexpr ButtonDef kVisualiza{"B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo"};
constexpr ButtonDef kImprime{"B_Imprime", "&Imprime", "Imprimir o relatório"};
constexpr ButtonDef kSair{"B_Sair", "&Sair", "Fechar a janela"};
}  // namespace

TCF_Print_Form7::TCF_Print_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
    setObjectName(QStringLiteral("CF_Print_Form7"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setClientSize(kPrintFormSize.width(), kPrintFormSize.height());
    buildToolBar();
    buildPopupMenu();
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::buildToolBar() {
    auto make = [this](const ButtonDef& def) {
        auto* b = new TSpeedButton(QString::fromUtf8(def.name), QString::fromUtf8(def.caption),
                                   QString::fromUtf8(def.hint), ToolBar1);
        b->setFixedSize(kButtonSize);
        return b;
    };
    B_Visualiza = make(kVisualiza);
    B_Imprime = make(kImprime);
    B_Sair = make(kSair);
    // Insert before the stretch that ends the tool bar.
    QHBoxLayout* bar = toolBarLayout();
    // count() - 1 is the index of the closing stretch; inserting there and incrementing keeps
    // Visualiza, Imprime, divider and Sair in that order in front of it.
    int at = bar->count() - 1;
    bar->insertWidget(at++, B_Visualiza);
    bar->insertWidget(at++, B_Imprime);
    bar->insertSpacing(at++, kDividerWidth);
    bar->insertWidget(at++, B_Sair);
    // The layout's bindings by name; FormCreate puts the guard in front of the first two.
    B_Visualiza->OnClick = [this](QObject* s) {
        if (B_VisualizaClick) B_VisualizaClick(s);
    };
    B_Imprime->OnClick = [this](QObject* s) {
        if (B_ImprimeClick) B_ImprimeClick(s);
    };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
}

void TCF_Print_Form7::buildPopupMenu() {
    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    auto add = [this](const char* name, const QString& caption, const QKeySequence& shortcut,
                      void (TCF_Print_Form7::*handler)(QObject*)) {
        QAction* a = Print_PopupMenu->addAction(caption);
        a->setObjectName(QString::fromUtf8(name));
        a->setShortcut(shortcut);
        // The action itself is the sender the menu handler receives.
        connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
        return a;
    };
    Visualiza1 = add("Visualiza1", QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_I),
                     &TCF_Print_Form7::Visualiza1Click);
    Imprime1 = add("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   &TCF_Print_Form7::Imprime1Click);
    Print_PopupMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    Sair1 = add("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4),
                &TCF_Print_Form7::Sair1Click);
}

void TCF_Print_Form7::attachPrintPopupMenu() {
    // Adding the actions to the window makes their shortcuts work while the window has focus, not
    // only while the menu is popped up.
    addActions(Print_PopupMenu->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Print_PopupMenu->popup(mapToGlobal(at)); });
}

void TCF_Print_Form7::setVisible(bool visible) {
    // created_ makes FormCreate run once, on the first show, after any derived constructor has
    // assigned its handlers; showing again does not wrap the buttons twice.
    if (visible && !created_) {
        created_ = true;
        FormCreate();
    }
    TCF_Global_Form7::setVisible(visible);
}

void TCF_Print_Form7::FormCreate() {
    // These are the forwarding lambdas from buildToolBar, not the handlers themselves, so a
    // handler reassigned later is still the one that runs.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { ControleVisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { ControleImprimeClick(s); };
    BotaoClicado = false;
}

void TCF_Print_Form7::ControleVisualizaClick(QObject* sender) {
    runGuarded(EventoVisualizaFilho, sender);
}

void TCF_Print_Form7::ControleImprimeClick(QObject* sender) {
    runGuarded(EventoImprimeFilho, sender);
}

void TCF_Print_Form7::runGuarded(const NotifyEvent& handler, QObject* sender) {
    // Taking the focus off the field runs its exit handler before the command.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    if (BotaoClicado) return;  // a command is already running: drop this one silently
    BotaoClicado = true;
    const NotifyEvent saved = handler;  // the handler may rebind the buttons
    try {
        if (saved) saved(sender);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        // Reset before the error is shown, so the window takes commands again after the message.
        BotaoClicado = false;
        showError(this, e);
        return;
    }
    // Reached after a normal return or a SilentAbort, which ends the command with no message.
    BotaoClicado = false;
}

void TCF_Print_Form7::B_SairClick(QObject*) { close(); }
void TCF_Print_Form7::ToolButton6Click(QObject*) { close(); }
void TCF_Print_Form7::Visualiza1Click(QObject*) { B_Visualiza->click(); }
void TCF_Print_Form7::Imprime1Click(QObject*) { B_Imprime->click(); }
void TCF_Print_Form7::Sair1Click(QObject*) { B_Sair->click(); }

void TCF_Print_Form7::B_ConfiguraClick(QObject*) {
    QPrinter printer;
    QPrintDialog PrintDialog1(&printer, this);
    PrintDialog1.setOption(QAbstractPrintDialog::PrintPageRange, true);
    PrintDialog1.exec();
}

void TCF_Print_Form7::Preview(QObject*, PreviewSource& report) {
    // CF_Preview7 points at the newest window; the local QPointer keeps this call's window even if
    // another preview replaces the global, and becomes null if the window is destroyed.
    CF_Preview7 = new TCF_Preview7();
    QPointer<TCF_Preview7> preview = CF_Preview7;
    struct Release {
        QPointer<TCF_Preview7>& window;
        // Runs when Preview leaves, also when Execute throws; deleteLater leaves the deletion to
        // the event loop.
        ~Release() {
            if (window) window->deleteLater();
        }
    } release{preview};
    preview->Execute(report);
}

}  // namespace r5::forms
