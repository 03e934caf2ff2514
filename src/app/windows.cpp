#include "app/windows.h"

#include "app/activation.h"
#include "app/fontstandins.h"
#include "app/mainform.h"

TAboutBox *AboutBox = nullptr;
TSearchDialog *SearchDialog = nullptr;
TFindReplace *FindReplace = nullptr;
TInfoForm *InfoForm = nullptr;

TMainForm *createWindows(std::optional<QString> commandLineFile) {
    // The pictures live in a static library: make sure they are linked in.
    Q_INIT_RESOURCE(images);
    installFontStandIns();
    auto *main = new TMainForm(std::move(commandLineFile));
    AboutBox = new TAboutBox(main);
    SearchDialog = new TSearchDialog(main);
    FindReplace = new TFindReplace(main);
    InfoForm = new TInfoForm(main);
    main->activation()->addModeless(InfoForm);
    QObject::connect(main, &QObject::destroyed, [] {
        AboutBox = nullptr;
        SearchDialog = nullptr;
        FindReplace = nullptr;
        InfoForm = nullptr;
    });
    return main;
}
