#include "search/replacealldialog.h"

#include "search/textsearch.h"
#include "ui_replacealldialog.h"

#include <QKeyEvent>

TReplaceAllDialog::TReplaceAllDialog(QWidget *parent)
    : SearchForm(parent), m_ui(std::make_unique<Ui::TReplaceAllDialog>()) {
    m_ui->setupUi(this);
    adjustSize();
    setUpButtons(m_ui->ReplaceAllButton, m_ui->CloseButton, m_ui->FindEdit);
    // An empty replacement deletes what is found; only the search text is needed.
    connect(m_ui->FindEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ui->ReplaceAllButton->setEnabled(!text.isEmpty()); });
}

TReplaceAllDialog::~TReplaceAllDialog() = default;

search::ReplaceAllRequest TReplaceAllDialog::request() const {
    return {m_ui->FindEdit->text(), m_ui->ReplaceEdit->text(),
            (m_ui->WholeWordBox->isChecked() ? search::WholeWord : 0) |
                (m_ui->MatchCaseBox->isChecked() ? search::MatchCase : 0),
            m_ui->RegularExpressionBox->isChecked()};
}

// The ordinary keys of a dialog: Return presses the default button, Escape
// closes.
void TReplaceAllDialog::keyPressEvent(QKeyEvent *event) { QDialog::keyPressEvent(event); }

void TReplaceAllDialog::showEvent(QShowEvent *event) {
    SearchForm::showEvent(event);
    m_ui->FindEdit->setFocus(Qt::OtherFocusReason);
    m_ui->FindEdit->selectAll();
}
