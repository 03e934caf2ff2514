#pragma once
// Decides when the main window counts as activated. The program keeps one
// record of which of its own windows is active. Only the main window
// and the registered modeless windows (the information window, the
// spell-check dialog) change that record; modal dialogs, the system's
// dialogs, menus and other programs leave it as it is. So the main window is
// activated once at start-up and again each time the focus comes back to it
// from a modeless program window.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class ActivationTracker : public QObject {
    Q_OBJECT
public:
    explicit ActivationTracker(QWidget *mainWindow);

    void addModeless(QWidget *window);
    QWidget *record() const { return m_record; }
    // A modal dialog puts back, when it closes, the record it found when it
    // opened: closing it never activates the main window.
    void restoreRecord(QWidget *window) { m_record = window; }

signals:
    void mainWindowActivated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void entered(QWidget *window);

    QWidget *m_main;
    QList<QPointer<QWidget>> m_modeless;
    QPointer<QWidget> m_record;
};
