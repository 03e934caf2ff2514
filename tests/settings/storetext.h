#pragma once
// Texts of the settings file that the store's tests and the text model's
// tests build their cases from, and the text of the error an action throws.

#include "base/platformerror.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace storetext {

inline const QByteArray kRootHeader = "[HKEY_CURRENT_USER\\vornemo]";
inline const QByteArray kFontHeader = "[HKEY_CURRENT_USER\\vornemo\\Font]";
// What the store writes into a file it finds missing or empty.
inline const QByteArray kNewFile = "REGEDIT4\n\n[HKEY_CURRENT_USER\\vornemo]\n";

// A store holding the given text below the root key.
inline QByteArray withRoot(const QByteArray &body) { return kNewFile + "\n" + body + "\n"; }

inline QByteArray fontKey(const QByteArray &values) { return kFontHeader + "\n" + values; }

// The text of the PlatformError that action throws, or nothing.
inline QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const PlatformError &error) {
        return error.text();
    }
    return QString();
}

} // namespace storetext
