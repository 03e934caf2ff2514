// The reference for the start-up figure: the least a Qt Widgets program with
// one QsciScintilla does to show a small file. It notes its first paint on
// standard error the way the editor's start-up trace does, then quits.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <Qsci/qsciscintilla.h>
#include <cstdio>

namespace {
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fprintf(stderr, "first painted with the document\n");
                    QApplication::quit();
                },
                Qt::QueuedConnection);
        return false;
    }
};
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QsciScintilla editor;
    editor.setUtf8(true);
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (file.open(QIODevice::ReadOnly))
            editor.setText(QString::fromUtf8(file.readAll()));
    }
    FirstPaint watch;
    editor.viewport()->installEventFilter(&watch);
    editor.resize(900, 700);
    editor.show();
    return QApplication::exec();
}
