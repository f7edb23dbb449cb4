/*
 * The report preview dialog: a tool bar, a find bar, an outline list beside a PageViewer, and a
 * status line. Execute keeps the PreviewSource in report_ for as long as the dialog's modal loop
 * runs. When the page box gains the focus, producePages starts the report's PageStream.
 * produceSlice then feeds the viewer about 100 ms of pages at a time from zero-delay timers, so
 * the window stays usable. Cancelling, closing, or printing changes that production: printing runs
 * the remaining slices itself under a modal progress. Executed records a production that finished
 * without error, and cancelled_ stops a cancelled one from starting again.
 */
#include "forms/preview_window.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "dataaccess/error.h"
#include "forms/error_report.h"
#include "forms/find_bar.h"
#include "forms/num_edit.h"
#include "forms/outline_list.h"
#include "forms/page_viewer.h"
#include "forms/preview_icons.h"
#include "forms/preview_source.h"
#include "forms/speed_button.h"
#include "forms/work_progress.h"

namespace r5::forms {

// A QPointer becomes null by itself when the window it points to is destroyed.
QPointer<TCF_Preview7> CF_Preview7;

namespace {
constexpr QSize kNormalClientSize(941, 658);
constexpr int kToolBarHeight = 55;
constexpr int kStatusBarHeight = 15;
// With the viewer's 20 px scroll lines this is 200 px per key press.
constexpr int kPageSteps = 10;  // scroll-bar lines per Page Up / Page Down
const QColor kNavy(0, 0, 128);

// Fixed tool bar geometry in pixels, relative to the parent widget.
struct Place {
    int left, top, width, height;
    QRect rect() const { return QRect(left, top, width, height); }
};
constexpr Place kSair{0, 2, 65, 50}, kImprime{65, 2, 65, 50}, kPanel4{211, 2, 543, 50};
constexpr Place kExporta{138, 2, 65, 50};
constexpr Place kPageGroup{0, 0, 155, 49}, kZoomGroup{158, 0, 138, 49};
constexpr Place kFirst{7, 20, 25, 25}, kPrior{34, 20, 25, 25}, kPageBox{61, 19, 34, 24},
    kNext{98, 20, 25, 25}, kLast{125, 20, 25, 25}, kZoomList{7, 21, 124, 22};
// The find button follows the zoom group.
constexpr Place kLocaliza{kPanel4.left + kZoomGroup.left + kZoomGroup.width + 8, 2, 65, 50};
constexpr QPoint kPageLabel(53, 2), kZoomLabel(51, 3), kStatusLabel(11, 2);

struct ZoomItem {
    const char* text;
    ZoomSetting setting;
    int percentage;
};
// The zoom list, in combo-box order. Index 0 is chosen on each show, and a choice is matched back
// to its entry by its text.
constexpr ZoomItem kZoomItems[] = {
    {"Largura da Página", ZoomSetting::PageWidth, 100},
    {"Página Inteira", ZoomSetting::WholePage, 100},
    {"Tamanho Normal", ZoomSetting::Percentage, 100},
    {"10%", ZoomSetting::Percentage, 10},
    {"25%", ZoomSetting::Percentage, 25},
    {"50%", ZoomSetting::Percentage, 50},
    {"75%", ZoomSetting::Percentage, 75},
    {"100%", ZoomSetting::Percentage, 100},
    {"150%", ZoomSetting::Percentage, 150},
};

QFrame* group(const Place& place, QWidget* parent) {
    auto* g = new QFrame(parent);
    g->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    g->setGeometry(place.rect());
    return g;
}

QLabel* navyLabel(const QString& text, QPoint at, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kNavy);
    l->setPalette(p);
    l->move(at);
    return l;
}

TSpeedButton* pictureButton(const char* name, PreviewPicture picture, const char* hint,
                            const Place& place, QWidget* parent) {
    auto* b = new TSpeedButton(QString::fromUtf8(name), {}, QString::fromUtf8(hint), parent);
    b->setIcon(previewIcon(picture));
    b->setIconSize(QSize(18, 18));
    b->setGeometry(place.rect());
    return b;
}

// The keypad flag is ignored, so keypad End with Ctrl counts. Ctrl together with Shift or Alt does
// not.
bool exactlyCtrl(Qt::KeyboardModifiers mods) {
    return (mods & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
}  // namespace

TCF_Preview7::TCF_Preview7(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    resize(kNormalClientSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    // One pixel less, so with the 1 px rule below the bar fills kToolBarHeight.
    toolBar->setFixedHeight(kToolBarHeight - 1);
    buildToolBar(toolBar);
    layout->addWidget(toolBar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    layout->addWidget(rule);

    ppViewer1 = new PageViewer(this);
    // The find bar and the outline list both take the viewer, so it is created before them.
    findBar = new FindBar(*ppViewer1, this);
    layout->addWidget(findBar);
    // Back to the page box, the window's keyboard hub, when the bar closes.
    connect(findBar, &FindBar::closed, this, [this] { NumEdit1->setFocus(Qt::OtherFocusReason); });
    ListaLotes = new OutlineList(*ppViewer1, this);
    auto* split = new QSplitter(this);
    split->setChildrenCollapsible(false);
    split->addWidget(ListaLotes);
    split->addWidget(ppViewer1);
    // The viewer takes all extra width and the outline list keeps its own.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("Panel1"));
    status->setFixedHeight(kStatusBarHeight);
    L_Status = new QLabel(QStringLiteral("..."), status);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(windowFont(11, true));
    L_Status->move(kStatusLabel);
    L_Status->setMinimumWidth(600);
    layout->addWidget(status);

    buildPopupMenu();

    connect(ppViewer1, &PageViewer::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    connect(ppViewer1, &PageViewer::statusChanged, this,
            [this] { ppViewer1StatusChange(ppViewer1); });
    // These connections come after buildToolBar, which creates NumEdit1 and AdrockComboBox1.
    connect(NumEdit1, &TNumEdit::entered, this, [this] { NumEdit1Enter(NumEdit1); });
    connect(NumEdit1, &TNumEdit::exited, this, [this] { NumEdit1Exit(NumEdit1); });
    connect(NumEdit1, &TNumEdit::keyDown, this, [this](int key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(NumEdit1, key, shift);
    });
    // activated fires only on a user choice, so the index set in FormShow does not reach
    // AdrockComboBox1Change.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { AdrockComboBox1Change(AdrockComboBox1); });
}

TCF_Preview7::~TCF_Preview7() = default;

void TCF_Preview7::buildToolBar(QWidget* bar) {
    // Captioned buttons with 24 px icons, unlike the 18 px picture-only page buttons.
    auto bigButton = [bar](const char* name, const char* caption, const char* hint,
                           PreviewPicture picture, const Place& place) {
        auto* b = new TSpeedButton(QString::fromUtf8(name), QString::fromUtf8(caption),
                                   QString::fromUtf8(hint), bar);
        b->setIcon(previewIcon(picture));
        b->setIconSize(QSize(24, 24));
        b->setGeometry(place.rect());
        return b;
    };
    B_Sair = bigButton("B_Sair", "&Sair", "Fechar a janela", PreviewPicture::Close, kSair);
    B_Imprime =
        bigButton("B_Imprime", "&Imprime", "Imprimir o relatório", PreviewPicture::Print, kImprime);
    B_Localiza = bigButton("B_Localiza", "&Localiza", "Localizar um texto no relatório (Ctrl+F)",
                           PreviewPicture::Find, kLocaliza);
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Exporta = bigButton("B_Exporta", "&Exporta", "Exportar as linhas para planilha",
                          PreviewPicture::Export, kExporta);
    B_Exporta->OnClick = [this](QObject* s) { B_ExportaClick(s); };

    auto* panel4 = new QWidget(bar);
    panel4->setObjectName(QStringLiteral("Panel4"));
    panel4->setGeometry(kPanel4.rect());
    QFrame* pages = group(kPageGroup, panel4);
    pages->setObjectName(QStringLiteral("Panel2"));
    navyLabel(QStringLiteral("Paginação"), kPageLabel, pages);
    SpeedButton3 =
        pictureButton("SpeedButton3", PreviewPicture::FirstPage, "Primeira página", kFirst, pages);
    SpeedButton4 =
        pictureButton("SpeedButton4", PreviewPicture::PriorPage, "Página anterior", kPrior, pages);
    NumEdit1 = new TNumEdit(pages);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setGeometry(kPageBox.rect());
    NumEdit1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setFont(windowFont(13, true));
    NumEdit1->setValue(1);
    SpeedButton5 =
        pictureButton("SpeedButton5", PreviewPicture::NextPage, "Próxima página", kNext, pages);
    SpeedButton6 =
        pictureButton("SpeedButton6", PreviewPicture::LastPage, "Última página", kLast, pages);
    SpeedButton3->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject* s) { SpeedButton6Click(s); };

    QFrame* zoom = group(kZoomGroup, panel4);
    zoom->setObjectName(QStringLiteral("Panel3"));
    navyLabel(QStringLiteral("Zoom"), kZoomLabel, zoom);
    AdrockComboBox1 = new QComboBox(zoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setGeometry(kZoomList.rect());
    for (const ZoomItem& item : kZoomItems) AdrockComboBox1->addItem(QString::fromUtf8(item.text));
    // The find button lies over panel4's area; raising it keeps it above the panel so it can be
    // clicked.
    B_Localiza->raise();  // above the panel's empty part
}

void TCF_Preview7::buildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const char* caption, const QKeySequence& shortcut,
                      void (TCF_Preview7::*handler)(QObject*)) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        a->setShortcut(shortcut);
        // The action itself is passed as the sender.
        connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
    };
    add("Imprime1", "Imprime", QKeySequence(Qt::CTRL | Qt::Key_P), &TCF_Preview7::Imprime1Click);
    add("Exporta1", "Exporta", QKeySequence(Qt::CTRL | Qt::Key_E), &TCF_Preview7::Exporta1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    add("Irparapgina1", "Ir para página ...", QKeySequence(Qt::CTRL | Qt::Key_G),
        &TCF_Preview7::Irparapgina1Click);
    add("Zoom1", "Zoom", QKeySequence(Qt::CTRL | Qt::Key_Z), &TCF_Preview7::Zoom1Click);
    add("Localizar1", "Localizar ...", QKeySequence::Find, &TCF_Preview7::B_LocalizaClick);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    add("Sair1", "Sair", QKeySequence(Qt::Key_Escape), &TCF_Preview7::Sair1Click);
    // The menu's shortcuts work wherever the focus is in the window.
    addActions(PopupMenu1->actions());
    // A right click shows the same actions as a context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TCF_Preview7::Execute(PreviewSource& report) {
    report_ = &report;
    // exec blocks until the window closes, and report_ stays set for that whole time.
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // Handlers that run later see a null report_ and return early.
    report_ = nullptr;
}

void TCF_Preview7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from minimised, do not reset the window.
    if (!event->spontaneous()) FormShow(this);
}

void TCF_Preview7::FormShow(QObject*) {
    // Each show may produce again; the focus given to the page box below starts it through
    // NumEdit1Enter.
    Executed = false;
    // Blocked so that the reset to page width does not run the zoom handler.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus();  // first control in tab order that takes the focus
}

void TCF_Preview7::NumEdit1Enter(QObject*) {
    // Produced just after the focus event, from the window's own event loop:
    // an error box must not open inside a focus change or before the modal loop runs.
    if (Executed || producing_ || cancelled_) return;
    // Marks a timer as pending, so further focus gains before it runs do not queue a second one.
    producing_ = true;
    QTimer::singleShot(0, this, [this] { producePages(); });
}

void TCF_Preview7::producePages() {
    producing_ = false;
    // A running production, or one that already finished, is not started again.
    if (!report_ || Executed || production_) return;
    // A failure leaves Executed false: the next focus gain tries again.
    runReportingErrors(this, [this] {
        production_ = report_->start();
        ppViewer1->startDocument(production_->margins(), production_->title());
        // Long productions show their progress, with "Cancelar", away from the page; the
        // window stays usable meanwhile.
        productionProgress_ =
            std::make_unique<WorkProgress>(this, tr("Gerando as páginas do relatório..."), false);
        QProgressDialog& dialog = productionProgress_->dialog();
        connect(
            &dialog, &QProgressDialog::canceled, this, [this] { cancelProducing(); },
            Qt::QueuedConnection);
        const QSize size = dialog.sizeHint();
        // Puts the dialog near the window's bottom-right corner, 24 px in from the side and 48 px
        // up from the bottom.
        dialog.move(mapToGlobal(rect().bottomRight()) -
                    QPoint(size.width() + 24, size.height() + 48));
        produceSlice();
    });
}

// The production's progress: the share of the report's rows done, or else the pages so far.
// False once the user cancelled.
bool TCF_Preview7::reportProduction(WorkProgress& progress) {
    const double share = production_->progress();
    const QString label =
        tr("Gerando as páginas do relatório: %1 prontas").arg(ppViewer1->pageCount());
    // Example: a share of 0.42 shows 420 of 1000. With no share, the page count goes out with a
    // total of 0.
    return share >= 0 ? progress.update(int(share * 1000), 1000, label)
                      : progress.update(ppViewer1->pageCount(), 0, label);
}

void TCF_Preview7::showProductionProgress() {
    if (productionProgress_ && production_) reportProduction(*productionProgress_);
}

// Stops producing at the user's request: the pages produced so far stay on screen, and the
// window does not start the production again.
void TCF_Preview7::cancelProducing() {
    if (!production_) return;
    // Read by NumEdit1Enter so that the production does not restart on the next focus gain.
    cancelled_ = true;
    production_.reset();
    productionProgress_.reset();
    // The status then tells that the production was cancelled, and the pages already made stay.
    ppViewer1->finishDocument(true);
}

// Pages for about a tenth of a second, then the events that waited; the first page is
// shown as soon as it exists.
void TCF_Preview7::produceSlice() {
    constexpr qint64 kSliceMs = 100;
    if (!production_) return;
    bool more = true;
    const bool ok = runReportingErrors(this, [&] {
        QElapsedTimer slice;
        slice.start();
        do {
            r5::engine::Page page;
            more = production_->next(page);
            if (more) ppViewer1->addPage(std::move(page));
        } while (more && production_ && ppViewer1->pageCount() > 1 && slice.elapsed() < kSliceMs);
    });
    if (!production_) return;  // the window closed meanwhile
    // A zero-delay timer lets waiting events, such as paints and clicks, run between slices.
    if (ok && more) {
        showProductionProgress();
        // A print waiting for the pages produces them itself, in its own loop.
        QTimer::singleShot(0, this, [this] {
            if (!producingForPrint_) produceSlice();
        });
        return;
    }
    // Reached at the end of the pages or on an error; in both cases the viewer is told the
    // document is complete.
    production_.reset();
    productionProgress_.reset();
    ppViewer1->finishDocument();
    // Only a production that ran to the end without error sets Executed, which makes the pages on
    // screen count as the whole report.
    Executed = ok;
}

void TCF_Preview7::stopProducing() {
    // Reset first, so a leftover progress dialog goes away even when no production is running.
    productionProgress_.reset();
    if (!production_) return;
    production_.reset();
    // Unlike cancelProducing, this sets neither cancelled_ nor the cancelled status.
    ppViewer1->finishDocument();
}

void TCF_Preview7::done(int result) {
    // done runs for every way the dialog closes, including Esc and the close button.
    stopProducing();  // nothing more is produced for a closed window
    QDialog::done(result);
}

void TCF_Preview7::NumEdit1Exit(QObject*) {
    runReportingErrors(this, [this] {
        QLocale locale = NumEdit1->locale();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // The value is written without group separators, so for example 1234 gives "1234" rather
        // than "1.234" and reads back as an integer. A fractional value such as 2.5 cannot be read
        // back as one and raises the error.
        const QString text = locale.toString(NumEdit1->value(), 'g', 15);
        bool ok = false;
        const int page = locale.toInt(text, &ok);
        if (!ok) throw r5::Error(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
        ppViewer1->gotoPage(page);
    });
}

void TCF_Preview7::NumEdit1KeyDown(QObject*, int key, Qt::KeyboardModifiers shift) {
    QScrollBar* vertical = ppViewer1->verticalScrollBar();
    QScrollBar* horizontal = ppViewer1->horizontalScrollBar();
    auto scroll = [](QScrollBar* bar, int lines) {
        // QScrollBar::setValue clamps, so scrolling past either end stops at the end.
        bar->setValue(bar->value() + lines * bar->singleStep());
    };
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            NumEdit1Exit(NumEdit1);
            break;
        case Qt::Key_PageUp:
            if (vertical->value() != 0) {
                scroll(vertical, -kPageSteps);
            } else {
                // From the top of a page, Page Up goes to the bottom of the previous page. The
                // maximum is read after priorPage, whose relayout may change it.
                ppViewer1->priorPage();
                vertical->setValue(vertical->maximum());
            }
            break;
        case Qt::Key_PageDown:
            if (vertical->value() == vertical->maximum()) {
                // From the bottom of a page, Page Down goes to the top of the next page.
                ppViewer1->nextPage();
                vertical->setValue(0);
            } else {
                scroll(vertical, kPageSteps);
            }
            break;
        case Qt::Key_End:
            if (exactlyCtrl(shift))
                ppViewer1->lastPage();
            else
                vertical->setValue(vertical->maximum());
            break;
        case Qt::Key_Home:
            if (exactlyCtrl(shift))
                ppViewer1->firstPage();
            else
                vertical->setValue(0);
            break;
        case Qt::Key_Left:
            scroll(horizontal, -1);
            break;
        case Qt::Key_Right:
            scroll(horizontal, 1);
            break;
        case Qt::Key_Up:
            scroll(vertical, -1);
            break;
        case Qt::Key_Down:
            scroll(vertical, 1);
            break;
        default:
            break;
    }
}

void TCF_Preview7::ppViewer1PageChange(QObject*) {
    // Keeps the page box on the viewer's page after any move, whatever caused it.
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange(QObject*) { L_Status->setText(ppViewer1->status()); }

void TCF_Preview7::AdrockComboBox1Change(QObject*) {
    const QString text = AdrockComboBox1->currentText();
    for (const ZoomItem& item : kZoomItems) {
        // An entry is found by the shown text; a text with no match leaves the zoom as it is.
        if (text != QString::fromUtf8(item.text)) continue;
        if (item.setting == ZoomSetting::Percentage)
            ppViewer1->setZoomPercentage(item.percentage);
        else
            ppViewer1->setZoomSetting(item.setting);
        break;
    }
    // The focus goes back to the page box, which takes the navigation keys.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::SpeedButton3Click(QObject*) { ppViewer1->firstPage(); }
void TCF_Preview7::SpeedButton4Click(QObject*) { ppViewer1->priorPage(); }
void TCF_Preview7::SpeedButton5Click(QObject*) { ppViewer1->nextPage(); }
void TCF_Preview7::SpeedButton6Click(QObject*) { ppViewer1->lastPage(); }

void TCF_Preview7::B_ImprimeClick(QObject*) {
    if (!report_) return;
    // The print dialog offers the pages on screen: those still to come are produced first,
    // with their progress; "Cancelar" there stops the production and prints nothing.
    if (production_) {
        // The background progress goes away, so only the modal one below shows while printing
        // waits.
        productionProgress_.reset();
        WorkProgress progress(this, tr("Gerando as páginas do relatório..."));
        // Makes the zero-delay timer queued by produceSlice skip its slice, because this loop
        // drives the production itself.
        producingForPrint_ = true;
        // Clears the flag on every way out of this block, the early return included.
        const auto loopEnds = qScopeGuard([this] { producingForPrint_ = false; });
        while (production_) {
            produceSlice();
            if (!production_) break;
            // A false result means the user pressed Cancelar: the production stops and nothing is
            // printed.
            if (!reportProduction(progress)) {
                cancelProducing();
                return;
            }
        }
    }
    // Printing produces the report again; the pages on screen stay as they are.
    runReportingErrors(this,
                       [this] { report_->print(this, Executed ? &ppViewer1->pages() : nullptr); });
}

// The rows come from the report's data, not from the pages: nothing waits for production.
void TCF_Preview7::B_ExportaClick(QObject*) {
    if (!report_) return;
    runReportingErrors(this, [this] {
        // A reference to a static is returned, so anything assigned through it replaces the
        // chooser for every window.
        const QString path = exportPathChooser()(this);
        // An empty path means the file dialog was cancelled.
        if (path.isEmpty()) return;
        // Long exports show the rows written, with "Cancelar"; a cancelled one leaves no file.
        WorkProgress progress(this, tr("Exportando as linhas..."));
        // A false result, a cancelled export, needs no further action here.
        report_->exportRows(this, path, [&progress](int done, int total) {
            return progress.update(done, total,
                                   tr("Exportando a linha %1 de %2").arg(done).arg(total));
        });
    });
}

TCF_Preview7::ExportPathChooser& TCF_Preview7::exportPathChooser() {
    static ExportPathChooser chooser = [](QWidget* parent) {
        const QString xlsx = QStringLiteral("Planilha Excel (*.xlsx)");
        const QString csv = QStringLiteral("CSV separado por ponto e vírgula (*.csv)");
        QString filter = xlsx;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QString path = QFileDialog::getSaveFileName(
            parent, QStringLiteral("Exportar as linhas"),
            QDir(folder).filePath(QStringLiteral("Rastreabilidade.xlsx")), xlsx + ";;" + csv,
            &filter);
        // A name typed without its extension takes the chosen type's.
        const QString suffix = QFileInfo(path).suffix().toLower();
        // Example: "dados" with the CSV filter becomes "dados.csv"; "dados.txt" with the xlsx
        // filter becomes "dados.txt.xlsx".
        if (!path.isEmpty() && suffix != u"xlsx" && suffix != u"csv")
            path += filter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
        return path;
    };
    return chooser;
}

void TCF_Preview7::B_LocalizaClick(QObject*) { findBar->open(); }

void TCF_Preview7::B_SairClick(QObject*) { close(); }
// The menu items click the buttons, so the shortcuts and the buttons take the same path.
void TCF_Preview7::Imprime1Click(QObject*) { B_Imprime->click(); }
void TCF_Preview7::Exporta1Click(QObject*) { B_Exporta->click(); }
void TCF_Preview7::Irparapgina1Click(QObject*) { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TCF_Preview7::Zoom1Click(QObject*) { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TCF_Preview7::Sair1Click(QObject*) { B_Sair->click(); }
// These forward to the print and close handlers.
void TCF_Preview7::SpeedButton1Click(QObject* sender) { B_ImprimeClick(sender); }
void TCF_Preview7::SpeedButton2Click(QObject* sender) { B_SairClick(sender); }

}  // namespace r5::forms
