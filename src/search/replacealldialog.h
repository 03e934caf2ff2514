#pragma once
// The Replace All dialog: a search text or regular expression, its
// replacement and three options. Unlike Find and Find & Replace it has a
// default button (Return runs Replace All), Escape closes it, and it opens
// with the search text selected, ready to be typed over.

#include "search/replaceall.h"
#include "search/searchform.h"

#include <memory>

namespace Ui {
class TReplaceAllDialog;
}

class TReplaceAllDialog : public SearchForm {
    Q_OBJECT
public:
    explicit TReplaceAllDialog(QWidget *parent = nullptr);
    ~TReplaceAllDialog() override;

    Ui::TReplaceAllDialog *ui() const { return m_ui.get(); }

    // What the fields and options ask for.
    search::ReplaceAllRequest request() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TReplaceAllDialog> m_ui;
};
