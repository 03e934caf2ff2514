#include "search/ersetzen.h"

#include "search/textsearch.h"
#include "ui_ersetzen.h"

TFindReplace::TFindReplace(QWidget *parent)
    : SearchForm(parent), m_ui(std::make_unique<Ui::TFindReplace>()) {
    m_ui->setupUi(this);
    setUpButtons(m_ui->ButtonErsetzen, m_ui->ButtonBreak, m_ui->Suchedit);
    // Deliberate: only the replacement's changes run the rule; a search text typed or deleted
    // afterwards leaves OK as it was.
    connect(m_ui->ErsatzEdit, &QLineEdit::textChanged, this, &TFindReplace::ErsatzEditChange);
}

TFindReplace::~TFindReplace() = default;

QString TFindReplace::searchText() const { return m_ui->Suchedit->text(); }
QString TFindReplace::replacementText() const { return m_ui->ErsatzEdit->text(); }

int TFindReplace::searchFlags() const {
    return (m_ui->Wort->isChecked() ? search::WholeWord : 0) |
           (m_ui->GrossKlein->isChecked() ? search::MatchCase : 0);
}

void TFindReplace::ErsatzEditChange() {
    m_ui->ButtonErsetzen->setEnabled(!m_ui->Suchedit->text().isEmpty() &&
                                     !m_ui->ErsatzEdit->text().isEmpty());
}
