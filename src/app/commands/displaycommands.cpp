// Handlers of the Format menu's display options; each stores its option
// and has ApplySettings show it.

#include "app/mainform.h"
#include "appearance/colorvalue.h"
#include "appearance/displayoptions.h"
#include "settings/settings.h"
#include "ui_mainform.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"
#include "widgets/toolbar.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>

namespace {

// The face the Editor really shows for a stored font. The font dialog lists
// only faces that exist, and for a name it does not know it selects its
// first entry: a stand-in's own family keeps the look on OK.
QFont shownFont(const QFont &stored) {
    const QFontInfo info(stored);
    QFont shown = stored;
    shown.setFamilies({});
    shown.setFamily(info.family());
    // By its own name ("Book"): the dialog does not know a "Normal" style
    // of every face and would select another one, an oblique for instance.
    shown.setStyleName(info.styleName());
    shown.setStyleHint(QFont::AnyStyle);
    return shown;
}

} // namespace

void TMainForm::FontClick() {
    Settings settings;
    const DisplayOptions o = readDisplayOptions(settings, FExtensions);
    const QPalette &pal = editor()->palette();
    Prompts::FontChoice initial{shownFont(storedFont(o)), colorFromValue(o.fontColor, pal)};
    if (const auto choice = Prompts::current().chooseFont(initial)) {
        const QFont &f = choice->font;
        settings.set(Setting::FontName, f.family());
        settings.set(Setting::FontSize, qRound(f.pointSizeF()));
        settings.set(Setting::FontBold, f.bold());
        settings.set(Setting::FontItalic, f.italic());
        settings.set(Setting::FontUnderline, f.underline());
        settings.set(Setting::FontStrikeOut, f.strikeOut());
        settings.set(Setting::FontColor, textColorValue(choice->color, initial.color, pal));
        ApplySettings();
    }
    editor()->setFocus();
}

void TMainForm::ColorClick() {
    Settings settings;
    const qint32 value = settings.value(Setting::BackgroundColor);
    if (const auto color =
            Prompts::current().chooseColor(colorFromValue(value, editor()->palette()))) {
        settings.set(Setting::BackgroundColor, valueFromColor(*color));
        ApplySettings();
    }
    editor()->setFocus();
}

void TMainForm::TabulatorClick() {
    // Deliberate: each time the submenu opens, the stored width decides its check mark, not the
    // item checked before; another running copy may have changed the store.
    const int width = Settings().value(Setting::TabWidth);
    QAction *items[] = {nullptr, nullptr,    m_ui->Tab2, m_ui->Tab3, m_ui->Tab4,
                        nullptr, m_ui->Tab6, nullptr,    m_ui->Tab8};
    if (width >= 0 && width <= 8 && items[width])
        items[width]->setChecked(true);
    editor()->setFocus();
}

void TMainForm::setTabWidthSetting(int width) {
    Settings().set(Setting::TabWidth, width);
    ApplySettings();
}

void TMainForm::Tab2Click() {
    m_ui->Tab2->setChecked(true);
    setTabWidthSetting(2);
}
void TMainForm::Tab3Click() {
    m_ui->Tab3->setChecked(true);
    setTabWidthSetting(3);
}
void TMainForm::Tab4Click() {
    m_ui->Tab4->setChecked(true);
    setTabWidthSetting(4);
}
void TMainForm::Tab6Click() {
    m_ui->Tab6->setChecked(true);
    setTabWidthSetting(6);
}
void TMainForm::Tab8Click() {
    m_ui->Tab8->setChecked(true);
    setTabWidthSetting(8);
}

void TMainForm::UmbruchClick() {
    // Deliberate: the check mark is the program's: the action toggled it already when it
    // was triggered, so its state is the inverted one.
    const bool wrap = m_ui->Umbruch->isChecked();
    editor()->setWordWrap(wrap);
    Settings().set(Setting::WordWrap, wrap);
}

void TMainForm::WerkzeugleisteClick() {
    // Deliberate: decided from the store, not from what the screen shows. The store is shared
    // by every running copy; the bar follows it.
    Settings settings;
    const bool shown = settings.value(Setting::ToolBar);
    m_ui->ToolBar->setVisible(!shown);
    m_ui->Werkzeugleiste->setChecked(!shown);
    settings.set(Setting::ToolBar, !shown);
}
