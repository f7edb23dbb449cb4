#pragma once
// The preview's find bar, as document viewers have it: a text box, previous and next,
// the match count "n de m", and a close button. Enter finds the next match, Shift+Enter
// the previous one, Esc closes the bar; typing searches after a short pause.
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace r5::forms {

class PageViewer;

class FindBar : public QWidget {
    Q_OBJECT
  public:
    FindBar(PageViewer& viewer, QWidget* parent = nullptr);

    // Shows the bar with its text selected and the focus in it.
    void open();
    // Hides the bar and clears the highlights.
    void close();

    // Searches the text box's text now (or goes to the next match when it is already found).
    void findNow();
    // Goes to the previous match (a new text is searched from the shown page).
    void findPrevious();

    QLineEdit* textBox() const { return edit_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QLabel* countLabel() const { return count_; }

  signals:
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showCount();

    PageViewer& viewer_;
    QLineEdit* edit_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* close_;
    QLabel* count_;
    QTimer typing_;
};

}  // namespace r5::forms
