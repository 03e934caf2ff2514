#pragma once
// The Find & Replace dialog: a search text, a replacement text and the two
// options of a replace step. Its only logic is the rule that enables OK,
// which looks at both texts but runs only when the replacement changes.

#include "search/searchform.h"

#include <memory>

namespace Ui {
class TFindReplace;
}

class TFindReplace : public SearchForm {
    Q_OBJECT
public:
    explicit TFindReplace(QWidget *parent = nullptr);
    ~TFindReplace() override;

    Ui::TFindReplace *ui() const { return m_ui.get(); }

    QString searchText() const;
    QString replacementText() const;
    // The options of a step: search::WholeWord and search::MatchCase.
    int searchFlags() const;

public slots:
    // OK is enabled while both texts are not empty. Runs on changes of the
    // replacement only: a search text typed after the replacement leaves OK
    // as it was, and so does deleting the search text.
    void ErsatzEditChange();

private:
    std::unique_ptr<Ui::TFindReplace> m_ui;
};
