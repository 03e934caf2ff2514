#pragma once
// The dictionary-language box of the tool bar: one entry per installed
// dictionary, by language name, with a small icon of its engine; those of
// the user's language come first. The best fit of the user's language is
// chosen at every start, English (United States) when the locale has none;
// a choice tells the linked checker which dictionary to use and is not
// stored.

#include "tools/spell/spellengine.h"

#include <QComboBox>
#include <QPointer>

class TSpellChecker;

class TSpellLanguageComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSpellLanguageComboBox(QWidget *parent = nullptr);

    void setSpellChecker(TSpellChecker *checker);
    TSpellChecker *spellChecker() const;
    // Fills the list again from the dictionaries installed now.
    void reload();

    static QIcon engineIcon(const QString &provider);

private:
    void apply();

    QPointer<TSpellChecker> m_checker;
};
