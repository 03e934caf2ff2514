#pragma once
// What the spelling cases with and without the main window share: Enchant's
// configuration folder, with the personal word lists, fresh for each case and
// never the user's.

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class EnchantFixture : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> enchantConfig;

    // For init() and cleanup().
    void beginCase() {
        enchantConfig = std::make_unique<QTemporaryDir>();
        qputenv("ENCHANT_CONFIG_DIR", enchantConfig->path().toLocal8Bit());
    }
    void endCase() {
        qunsetenv("ENCHANT_CONFIG_DIR");
        enchantConfig.reset();
    }
};
