#pragma once
// The Find dialog: a search text and the two options of a find step. It
// searches nothing itself; its only logic is the rule that enables OK.

#include "search/searchform.h"

#include <memory>

namespace Ui {
class TSearchDialog;
}

class TSearchDialog : public SearchForm {
    Q_OBJECT
public:
    explicit TSearchDialog(QWidget *parent = nullptr);
    ~TSearchDialog() override;

    Ui::TSearchDialog *ui() const { return m_ui.get(); }

    QString searchText() const;
    // The options of a step: search::WholeWord and search::MatchCase.
    int searchFlags() const;

public slots:
    // OK is enabled while the search text is not empty. Runs on every change
    // of the search text and on a click on its label.
    void SuchEditChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TSearchDialog> m_ui;
};
