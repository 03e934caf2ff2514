#pragma once
// The information window "General Information": a short description of the
// program, modeless, hidden by "OK".

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TInfoForm;
}

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget *parent = nullptr);
    ~TInfoForm() override;
    Ui::TInfoForm *ui() const { return m_ui.get(); }

    void BitBtn1Click();
    // The window it stays above; nullptr: its parent. A modal window that
    // owns it does not block it.
    void setOwnerWindow(QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTextColor();

    std::unique_ptr<Ui::TInfoForm> m_ui;
    // The text's style sheet from the form, without a colour.
    QString m_textStyle;
    bool m_placed = false;
};
