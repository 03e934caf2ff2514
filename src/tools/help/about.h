#pragma once
// The About box: a borderless panel with the product name, the version, two
// links, the maker's line, "OK" and "General information".

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TAboutBox;
}
class TInfoForm;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;
    Ui::TAboutBox *ui() const { return m_ui.get(); }
    // The information window that "General information" opens.
    void setInfoWindow(TInfoForm *info) { m_info = info; }

    void BitBtn1Click();
    void BitBtn2Click();
    void done(int result) override;

signals:
    // Just before the box hides, while the focus is still in it.
    void closing();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateMakerColor();

    std::unique_ptr<Ui::TAboutBox> m_ui;
    TInfoForm *m_info = nullptr;
    // The maker line's style sheet from the form, without a colour; unset
    // while the form is being built.
    std::optional<QString> m_makerStyle;
};
