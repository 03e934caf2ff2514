#pragma once
// The program's five windows, created once at start-up in this order and
// reachable through one global reference each.

#include <QDialog>
#include <memory>
#include <optional>

#include "tools/about.h"
#include "tools/zusatz.h"

namespace Ui {
class TSearchDialog;
class TFindReplace;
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

class TSearchDialog : public FormWindow<Ui::TSearchDialog> {
public:
    explicit TSearchDialog(QWidget *parent = nullptr);
};
class TFindReplace : public FormWindow<Ui::TFindReplace> {
public:
    explicit TFindReplace(QWidget *parent = nullptr);
};

extern TAboutBox *AboutBox;
extern TSearchDialog *SearchDialog;
extern TFindReplace *FindReplace;
extern TInfoForm *InfoForm;

// Creates the five windows (main window first) and returns the main window.
// Destroying it destroys the others.
TMainForm *createWindows(std::optional<QString> commandLineFile);
