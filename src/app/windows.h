#pragma once
// The program's five windows, created once at start-up in this order and
// reachable through one global reference each.

#include "search/ersetzen.h"
#include "search/suchen.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TAboutBox;
class TInfoForm;
} // namespace Ui

class TMainForm;

// Each window owns its layout, built from the form data.
template <class UiClass> class FormWindow : public QDialog {
public:
    explicit FormWindow(QWidget *parent = nullptr);
    ~FormWindow() override;
    UiClass *ui() const { return m_ui.get(); }

private:
    std::unique_ptr<UiClass> m_ui;
};

class TAboutBox : public FormWindow<Ui::TAboutBox> {
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};
class TInfoForm : public FormWindow<Ui::TInfoForm> {
public:
    explicit TInfoForm(QWidget *parent = nullptr);
};

extern TAboutBox *AboutBox;
extern TSearchDialog *SearchDialog;
extern TFindReplace *FindReplace;
extern TInfoForm *InfoForm;

// Creates the five windows (main window first) and returns the main window.
// Destroying it destroys the others.
TMainForm *createWindows(std::optional<QString> commandLineFile);
