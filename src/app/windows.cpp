#include "app/windows.h"

#include "app/mainform.h"
#include "appearance/fontstandins.h"
#include "widgets/activation.h"

#include <QApplication>
#include <QIcon>

TAboutBox *AboutBox = nullptr;
TSearchDialog *SearchDialog = nullptr;
TFindReplace *FindReplace = nullptr;
TInfoForm *InfoForm = nullptr;

TMainForm *createWindows(std::optional<QString> commandLineFile) {
    // The pictures live in a static library: make sure they are linked in.
    Q_INIT_RESOURCE(images);
    // The program's icon at each size a desktop asks for, so that no size is
    // a blurred copy of another; windows without an icon of their own show it.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/vornemo-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    installFontStandIns();
    auto *main = new TMainForm(std::move(commandLineFile));
    AboutBox = new TAboutBox(main);
    SearchDialog = new TSearchDialog(main);
    FindReplace = new TFindReplace(main);
    InfoForm = new TInfoForm(main);
    AboutBox->setInfoWindow(InfoForm);
    main->activation()->addModeless(InfoForm);
    QObject::connect(main, &QObject::destroyed, [] {
        AboutBox = nullptr;
        SearchDialog = nullptr;
        FindReplace = nullptr;
        InfoForm = nullptr;
    });
    return main;
}
