#pragma once
// What the Find and the Find & Replace dialogs share: the modal results of
// their buttons, keys that close nothing, the placement (centred on the
// screen at the first display, afterwards where the user left it), the
// focus that comes back to the control that had it, and the hints that go
// to the main window's status bar.

#include <QDialog>
#include <QPointer>

class QPushButton;

// Modal results of the program's dialogs.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
};

class SearchForm : public QDialog {
    Q_OBJECT
public:
    explicit SearchForm(QWidget *parent = nullptr);

    // The close box and Alt+F4 end the dialog with mrCancel.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    // Binds the buttons (after the layout is built) and names the control
    // that gets the focus at the first display.
    void setUpButtons(QPushButton *ok, QPushButton *close, QWidget *firstFocus);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QPointer<QWidget> m_focus;
    bool m_placed = false;
};
