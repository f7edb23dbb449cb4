#pragma once
// TCF_Print_Form7: the base of the report parameter windows. Adds the report
// tool bar (preview, print, close), the print dialog, the context menu that
// mirrors the tool bar, and the guard that runs one command at a time.
//
// A derived window assigns its command handlers by name in its constructor:
//     B_VisualizaClick = [this](QObject* sender) { run(sender); };
// When the window is first shown, FormCreate saves them and puts the guard in
// front of the buttons; the handler then receives the clicked button as sender.
#include <QPointer>

#include "forms/global_form.h"
#include "forms/notify_event.h"

class QMenu;
class QAction;
class QPrinter;

namespace r5::forms {

class TSpeedButton;
class PreviewSource;

class TCF_Print_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
  public:
    explicit TCF_Print_Form7(QWidget* parent = nullptr);
    ~TCF_Print_Form7() override;

    TSpeedButton* B_Visualiza = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* B_Sair = nullptr;
    QMenu* Print_PopupMenu = nullptr;  // attached to nothing unless a window does so
    QAction* Visualiza1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Sair1 = nullptr;

    // The command handlers the layout binds to B_Visualiza and B_Imprime; empty here.
    NotifyEvent B_VisualizaClick;
    NotifyEvent B_ImprimeClick;

    bool botaoClicado() const { return BotaoClicado; }

    void B_SairClick(QObject* sender);
    void Visualiza1Click(QObject* sender);
    void Imprime1Click(QObject* sender);
    void Sair1Click(QObject* sender);
    // Printer set-up; the choice is applied to nothing.
    void B_ConfiguraClick(QObject* sender);
    void ToolButton6Click(QObject* sender);

    // Shows `report` in a new preview window; returns when the preview closes.
    void Preview(QObject* sender, PreviewSource& report);

    // Makes Print_PopupMenu the window's context menu and enables its shortcuts.
    void attachPrintPopupMenu();

    void setVisible(bool visible) override;

  protected:
    // Runs once, just before the window is first shown: installs the guard.
    // A derived window that overrides it calls this one.
    virtual void FormCreate();

  private:
    void ControleVisualizaClick(QObject* sender);
    void ControleImprimeClick(QObject* sender);
    void runGuarded(const NotifyEvent& handler, QObject* sender);
    void buildToolBar();
    void buildPopupMenu();

    bool created_ = false;
    bool BotaoClicado = false;
    NotifyEvent EventoVisualizaFilho;
    NotifyEvent EventoImprimeFilho;
};

}  // namespace r5::forms
