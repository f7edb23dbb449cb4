#pragma once
#include <memory>
// TCF_Preview7: the maximized modal window in which a report is looked at
// before printing. The page box NumEdit1 is also the keyboard hub for paging
// and scrolling; the pages are produced when it first takes the focus.
#include <QDialog>
#include <QPointer>
#include <functional>

#include "forms/notify_event.h"
#include "reportengine/page_model.h"

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QFrame;

namespace r5::forms {

class TNumEdit;
class TSpeedButton;
class PageViewer;
class OutlineList;
class PreviewSource;
class PageStream;
class FindBar;
class WorkProgress;

class TCF_Preview7 : public QDialog {
    Q_OBJECT
  public:
    explicit TCF_Preview7(QWidget* parent = nullptr);
    ~TCF_Preview7() override;

    // Shows `report` modally; returns when the window closes. The window is
    // not released here: the caller does that.
    void Execute(PreviewSource& report);

    bool executed() const { return Executed; }

    TSpeedButton* B_Sair = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* B_Exporta = nullptr;
    TSpeedButton* B_Localiza = nullptr;    // opens the find bar
    TSpeedButton* SpeedButton3 = nullptr;  // first page
    TSpeedButton* SpeedButton4 = nullptr;  // previous page
    TSpeedButton* SpeedButton5 = nullptr;  // next page
    TSpeedButton* SpeedButton6 = nullptr;  // last page
    TNumEdit* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    PageViewer* ppViewer1 = nullptr;
    OutlineList* ListaLotes = nullptr;  // lots and summaries; hidden while there are none
    QLabel* L_Status = nullptr;
    FindBar* findBar = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void SpeedButton3Click(QObject* sender);
    void SpeedButton4Click(QObject* sender);
    void SpeedButton5Click(QObject* sender);
    void SpeedButton6Click(QObject* sender);
    void B_ImprimeClick(QObject* sender);
    void B_ExportaClick(QObject* sender);
    void Exporta1Click(QObject* sender);
    void B_SairClick(QObject* sender);
    void Imprime1Click(QObject* sender);
    void Irparapgina1Click(QObject* sender);
    void Zoom1Click(QObject* sender);
    void B_LocalizaClick(QObject* sender);
    void Sair1Click(QObject* sender);
    void SpeedButton1Click(QObject* sender);  // print; bound to no control
    void SpeedButton2Click(QObject* sender);  // close; bound to no control

    void done(int result) override;

    // Asks where to export the rows (a save dialog by default); "" when the user gives up.
    // Tests put their own in its place.
    using ExportPathChooser = std::function<QString(QWidget* parent)>;
    static ExportPathChooser& exportPathChooser();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildToolBar(QWidget* bar);
    void buildPopupMenu();
    void FormShow(QObject* sender);
    void NumEdit1Enter(QObject* sender);
    void NumEdit1Exit(QObject* sender);
    void NumEdit1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange(QObject* sender);
    void ppViewer1StatusChange(QObject* sender);
    void AdrockComboBox1Change(QObject* sender);
    void producePages();
    void produceSlice();
    void stopProducing();
    void cancelProducing();
    void showProductionProgress();
    bool reportProduction(WorkProgress& progress);

    PreviewSource* report_ = nullptr;
    // The pages still to come while the first ones are shown; produced on the event loop,
    // a slice at a time, so the window answers the user meanwhile.
    std::unique_ptr<PageStream> production_;
    bool Executed = false;
    bool producing_ = false;          // production is queued
    bool cancelled_ = false;          // the user stopped the production: the pages so far stay
    bool producingForPrint_ = false;  // "Imprime" is producing the pages still to come
    std::unique_ptr<WorkProgress> productionProgress_;
};

// The preview window being shown by whoever created the last one.
extern QPointer<TCF_Preview7> CF_Preview7;

}  // namespace r5::forms
