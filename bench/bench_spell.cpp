// Times a spell check of a 1 MB English text in which every word is known,
// through the checker on a real Editor: the first check loads the en_US
// dictionary, the second finds it loaded. Run with QT_QPA_PLATFORM=offscreen.

#include "app/richedit.h"
#include "tools/spellchecker.h"
#include "tools/spelldialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

// Generates text from a fixed word list, loads it into an editor and runs one checker over it
// twice, timing each pass. The dictionary is chosen once, before the loop, so the passes differ
// only in what the checker already holds. A figure counts only if no word was questioned: a dialog
// left by the checker ends the program with status 1.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    static const char *const vocabulary[] = {
        "the", "of", "and", "to", "in", "is", "was", "that", "for", "it", "with", "as", "his", "on",
        "be", "at", "by", "had", "this", "not", "but", "from", "have", "they", "which", "one", "you",
        "were", "her", "all", "she", "there", "would", "their", "we", "him", "been", "has", "when",
        "who", "will", "more", "no", "if", "out", "so", "said", "what", "up", "its", "about", "into",
        "than", "them", "can", "only", "other", "new", "some", "could", "time", "these", "two", "may",
        "then", "do", "first", "any", "my", "now", "such", "like", "our", "over", "man", "me", "even",
        "most", "made", "after", "also", "did", "many", "before", "must", "through", "back", "years",
        "where", "much", "your", "way", "well", "down", "should", "because", "each", "just", "those",
        "people", "how", "too", "little", "state", "good", "very", "make", "world", "still", "own",
        "see", "men", "work", "long", "get", "here", "between", "both", "life", "being", "under",
        "never", "day", "same", "another", "know", "while", "last", "might", "us", "great", "old",
        "year", "off", "come", "since", "against", "go", "came", "right", "used", "take", "three",
        "house", "garden", "river", "morning", "letter", "question", "answer", "children", "water",
        "doesn't", "isn't", "weather", "yesterday", "beautiful", "language", "dictionary", "window",
    };
    constexpr int count = int(sizeof vocabulary / sizeof *vocabulary);
    // The fixed seed gives the same text on every run, so that figures from different runs can be
    // compared.
    QRandomGenerator random(42);
    QByteArray text;
    text.reserve(1 << 20);
    int words = 0;
    // The size is tested between sentences only, so the text ends with a complete one, slightly
    // above 1,000,000 bytes and within the reserved 1,048,576.
    while (text.size() < 1000000) {
        // bounded(12) yields 0 to 11, which makes sentences of 6 to 17 words.
        const int sentence = 6 + int(random.bounded(12));
        for (int i = 0; i < sentence; ++i) {
            // A QByteArray of its own, so that the capital letter below changes this copy and not
            // the vocabulary.
            QByteArray word = vocabulary[random.bounded(count)];
            if (i == 0)
                word[0] = char(std::toupper(uchar(word[0])));
            text += word;
            // In a sentence of 6 words, i = 5 gets the full stop; the words before it get a comma
            // about one time in eight, else a space.
            text += i + 1 < sentence ? (random.bounded(8) == 0 ? ", " : " ") : ". ";
            ++words;
        }
        if (random.bounded(6) == 0)
            text += "\r\n\r\n";
    }

    TRichEdit editor;
    editor.setTextBytes(text);
    TSpellChecker checker(nullptr, nullptr);
    checker.setDictionary(QStringLiteral("en_US"), QString());
    checker.ShowFinishMessage = false;
    for (const char *label : {"first check (dictionary loaded)", "second check"}) {
        // Puts the caret back to the start before the clock runs, so both passes begin at the same
        // place.
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 0L);
        QElapsedTimer t;
        t.start();
        checker.Check(&editor);
        const qint64 ms = t.elapsed();
        if (checker.dialog()) {
            std::printf("spell: a word was questioned, the figure is void\n");
            return 1;
        }
        std::printf("spell: %s of %.2f MB, %d words, no unknown word: %lld ms\n", label, text.size() / 1e6,
                    words, static_cast<long long>(ms));
    }
    return 0;
}
