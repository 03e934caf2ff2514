/*
 * Turns the Find dialog's widgets into a search text and flag bits and keeps the OK button in step
 * with the text. The form is built first, then the base class binds buttons and focus, and from
 * then on edits of the text drive the enabled state.
 */
#include "search/suchen.h"

#include "search/textsearch.h"
#include "ui_suchen.h"

#include <QMouseEvent>

TSearchDialog::TSearchDialog(QWidget *parent)
    : SearchForm(parent), m_ui(std::make_unique<Ui::TSearchDialog>()) {
    m_ui->setupUi(this);
    setUpButtons(m_ui->ButtonSuche, m_ui->ButtonBreak, m_ui->SuchEdit);
    connect(m_ui->SuchEdit, &QLineEdit::textChanged, this, &TSearchDialog::SuchEditChange);
    // The base class filters only line edits, so the label needs its own filter for its clicks to
    // arrive below.
    m_ui->Label1->installEventFilter(this);
}

TSearchDialog::~TSearchDialog() = default;

QString TSearchDialog::searchText() const { return m_ui->SuchEdit->text(); }

int TSearchDialog::searchFlags() const {
    return (m_ui->Wort->isChecked() ? search::WholeWord : 0) |
           (m_ui->GrossKlein->isChecked() ? search::MatchCase : 0);
}

void TSearchDialog::SuchEditChange() {
    m_ui->ButtonSuche->setEnabled(!m_ui->SuchEdit->text().isEmpty());
}

bool TSearchDialog::eventFilter(QObject *watched, QEvent *event) {
    // A click on the label: released over it with the left button.
    if (watched == m_ui->Label1 && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_ui->Label1->rect().contains(mouse->position().toPoint()))
            SuchEditChange();
    }
    // The event is passed on even after a click, and the base filter still gets the Alt keys of
    // the text field.
    return SearchForm::eventFilter(watched, event);
}
