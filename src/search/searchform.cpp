#include "search/searchform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>

SearchForm::SearchForm(QWidget *parent) : QDialog(parent) {
    // Fixed size, title and close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void SearchForm::setUpButtons(QPushButton *ok, QPushButton *close, QWidget *firstFocus) {
    setFixedSize(size());
    setModal(true);
    m_focus = firstFocus;
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(close, &QPushButton::clicked, this, [this] { done(mrAbort); });
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->installEventFilter(this);
}

bool SearchForm::eventFilter(QObject *watched, QEvent *event) {
    // Alt with a letter is an accelerator: when its button is disabled the
    // text fields must not type the letter instead.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (mods == Qt::AltModifier && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchForm::reject() { done(mrCancel); }

void SearchForm::done(int result) {
    m_focus = focusWidget();
    QDialog::done(result);
    // The dialog's controls are gone from under the mouse, and so is their
    // hint; whatever is under the mouse now gives its own when entered.
    if (QWidget *owner = parentWidget()) {
        QStatusTipEvent tip{QString()};
        QCoreApplication::sendEvent(owner, &tip);
    }
}

bool SearchForm::event(QEvent *event) {
    // A control's hint goes to the window that owns the dialog, the main
    // window, which shows it in its status bar.
    QWidget *owner = parentWidget();
    if (event->type() == QEvent::StatusTip && owner) {
        QStatusTipEvent tip(static_cast<QStatusTipEvent *>(event)->tip());
        QCoreApplication::sendEvent(owner, &tip);
        return true;
    }
    return QDialog::event(event);
}

void SearchForm::keyPressEvent(QKeyEvent *event) {
    // Deliberate: neither button is a default or a cancel button: Enter in a text field
    // and Escape do nothing. Enter on a focused button presses it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (auto *button = qobject_cast<QPushButton *>(focusWidget());
                button && button->isEnabled())
                button->click();
        }
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void SearchForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
}

// Placement happens before the window maps, so it appears where it belongs.
void SearchForm::setVisible(bool visible) {
    if (visible && !m_placed) {
        m_placed = true;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + qMax(0, (area.width() - width()) / 2),
                 area.y() + qMax(0, (area.height() - height()) / 2));
        }
    }
    QDialog::setVisible(visible);
}
