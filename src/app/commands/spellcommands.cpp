// The spell-check tool button and the keys of the tool bar's spelling
// controls: the Editor goes to the checker, which carries on in its own
// dialog.

#include "app/mainform.h"
#include "tools/spell/spellchecker.h"
#include "tools/spell/spelllanguagecombobox.h"
#include "ui_mainform.h"

void TMainForm::CheckBtnClick() { SpellChecker1->Check(editor()); }

void TMainForm::DictionaryKeyClick() {
    // A hidden box cannot take the focus: the key then does nothing, and the
    // focus stays where it was.
    if (m_ui->ToolBar->isVisible())
        m_ui->SpellLanguageComboBox1->setFocus(Qt::ShortcutFocusReason);
}
